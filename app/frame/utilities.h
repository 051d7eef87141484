// SPDX-License-Identifier: GPL-3.0-or-later
// The global helpers: table, text and math helpers, display helpers and scaled assets; the scene
// navigation is in navigation.h, included here so that one include gives a module all of them.
#pragma once
#include "app/frame/navigation.h"
#include "engine/display.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace app {

class App;

// [SECTION] Table helpers

// Whether some entry equals value, or (with a comparator) comparator(entry, value) is true.
template <class List, class V> bool contains(const List& list, const V& value);
template <class List, class V, class Cmp> bool contains(const List& list, const V& value, Cmp comparator);
// In place: for each position i, swaps with a position drawn from the whole list (all n positions).
template <class T> std::vector<T>& shuffle(App& app, std::vector<T>& list);

// [SECTION] Text helpers

bool startsWith(std::string_view text, std::string_view prefix);
bool endsWith(std::string_view text, std::string_view suffix);

// [SECTION] Math helpers

int sign(double v);
// A whole number from min to max, never the one returned last for the same key (unless min == max).
// The memory per key lasts for the whole run.
int nonRepeatingRandom(App& app, int min, int max, const std::string& key);

// The record's entries in ascending key order, or ordered by order(record, a, b).
template <class Map>
std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> sorted_pairs(const Map& record);
template <class Map, class Order>
std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> sorted_pairs(const Map& record,
                                                                                       Order order);

// [SECTION] Display helpers and scaled assets

// Removes the object from its parent, if it has one.
void removeViewFromParent(const engine::DisplayPtr& object);
// The picture at the size of its plain file, drawn from the "@2"/"@4" variant the screen calls for;
// without a plain file, at the size of its "@2" (or "@4") variant over 2 (or 4). The size comes from
// the file's header, without decoding it. Null (and nothing on screen) when no file of it can be
// shown. Added to parent, or to the stage.
std::shared_ptr<engine::Image> newImageAtOriginalSize(App& app, const std::string& path,
                                                      engine::Group* parent = nullptr);
// 1, 2 or 4: the resolution class of the artwork for the screen's content scale (points per pixel).
int getContentScaling(App& app);
int contentScalingFor(double contentScaleX, double contentScaleY);
// "", "@2" or "@4".
std::string getContentScalingSuffix(App& app);

// [SECTION] Implementation details

template <class List, class V> bool contains(const List& list, const V& value) {
    return std::any_of(std::begin(list), std::end(list), [&](const auto& e) { return e == value; });
}
template <class List, class V, class Cmp> bool contains(const List& list, const V& value, Cmp comparator) {
    return std::any_of(std::begin(list), std::end(list),
                       [&](const auto& e) { return comparator(e, value) == true; });
}

int randomIndex(App& app, int n); // 0 to n - 1

template <class T> std::vector<T>& shuffle(App& app, std::vector<T>& list) {
    const int n = static_cast<int>(list.size());
    for (int i = 0; i < n; ++i)
        std::swap(list[i], list[randomIndex(app, n)]);
    return list;
}

template <class Map>
std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> sorted_pairs(const Map& record) {
    return sorted_pairs(record, [](const Map&, const auto& a, const auto& b) { return a < b; });
}
template <class Map, class Order>
std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> sorted_pairs(const Map& record,
                                                                                       Order order) {
    std::vector<std::pair<typename Map::key_type, typename Map::mapped_type>> out(record.begin(),
                                                                                  record.end());
    std::stable_sort(out.begin(), out.end(),
                     [&](const auto& a, const auto& b) { return order(record, a.first, b.first); });
    return out;
}

} // namespace app
