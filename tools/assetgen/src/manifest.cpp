// SPDX-License-Identifier: GPL-3.0-or-later
#include "manifest.h"

#include "art.h"

#include <fstream>
#include <set>
#include <stdexcept>

namespace assetgen {

namespace {
// Turns the JSON manifest into checked Entry values and works out which files each entry yields.
// loadManifest reads and parses the file, then parseManifest checks the entries in order and
// throws at the first bad one, so a returned Manifest holds only entries that passed. The kind
// steers most checks: the file extension, whether a size is needed and which extra fields must be
// there. Languages and speakers are read before the entries because speech entries are looked up
// in them.
const std::set<std::string> kKinds{"image", "jpeg", "mask",   "sheet", "font",
                                   "sound", "song", "speech", "video"};

[[noreturn]] void bad(const std::string& path, const std::string& why) {
    throw std::runtime_error("manifest entry '" + path + "': " + why);
}

std::string extensionFor(const std::string& kind) {
    if (kind == "jpeg") return ".jpg";
    if (kind == "sound" || kind == "song" || kind == "speech") return ".mp3";
    if (kind == "video") return ".mp4";
    return ".png";
}
} // namespace

bool isPicture(const std::string& kind) {
    return kind == "image" || kind == "jpeg" || kind == "mask" || kind == "sheet" || kind == "font";
}

// The path must contain a dot: without one the second substr would throw std::out_of_range. The
// extension check in parseManifest ensures this for manifest entries.
std::string variantPath(const std::string& path, const std::string& suffix) {
    auto dot = path.rfind('.');
    return path.substr(0, dot) + suffix + path.substr(dot);
}

std::string webmCopyPath(const std::string& videoPath) {
    return videoPath.substr(0, videoPath.rfind('.')) + ".webm";
}

std::vector<std::string> outputsOf(const Entry& e) {
    std::vector<std::string> out;
    if (e.kind == "video") return {e.path, webmCopyPath(e.path)};
    if (!isPicture(e.kind)) return {e.path};
    for (auto& s : kVariantSuffixes)
        out.push_back(variantPath(e.path, s));
    // When an entry has both keys, only the paths in 'modules' are listed. The contains tests must
    // come first, because a const JSON object may not be indexed with a key it lacks.
    if (e.raw.contains("modules")) {
        for (auto& [suffix, module] : e.raw["modules"].items())
            out.push_back(module.get<std::string>());
    } else if (e.raw.contains("module")) {
        out.push_back(e.raw["module"].get<std::string>());
    }
    return out;
}

Manifest parseManifest(const nlohmann::json& doc) {
    Manifest m;
    if (!doc.is_object() || !doc.contains("entries") || !doc["entries"].is_array())
        throw std::runtime_error("manifest: no 'entries' list");
    m.languages = doc.value("languages", nlohmann::json::object());
    m.speakers = doc.value("speakers", nlohmann::json::object());
    std::set<std::string> seen;
    size_t index = 0;
    for (auto& j : doc["entries"]) {
        // Counts from 1 and names an entry that has no path to be named by.
        ++index;
        Entry e;
        if (!j.is_object() || !j.contains("path") || !j["path"].is_string())
            throw std::runtime_error("manifest entry #" + std::to_string(index) + ": no 'path'");
        e.path = j["path"];
        e.raw = j;
        if (!seen.insert(e.path).second) bad(e.path, "listed twice");
        // Two dots in a row are refused anywhere, so a name such as a..b.png fails too.
        if (e.path.empty() || e.path[0] == '/' || e.path.find("..") != std::string::npos)
            bad(e.path, "path must be relative to the asset folder");
        e.kind = j.value("kind", "");
        if (!kKinds.count(e.kind)) bad(e.path, "unknown kind '" + e.kind + "'");
        std::string ext = extensionFor(e.kind);
        // The length test comes first because the subtraction is unsigned and would wrap round for
        // a path shorter than its extension.
        if (e.path.size() < ext.size() || e.path.compare(e.path.size() - ext.size(), ext.size(), ext) != 0)
            bad(e.path, "a " + e.kind + " must end in " + ext);
        e.art = j.value("art", "");
        if (j.contains("params")) {
            if (!j["params"].is_object()) bad(e.path, "'params' must be an object");
            e.params = j["params"];
        }
        if (isPicture(e.kind) || e.kind == "video") {
            // A missing size becomes a JSON null, which fails the array test, so missing and
            // malformed sizes share one message.
            auto& size = j.contains("size") ? j["size"] : nlohmann::json();
            if (!size.is_array() || size.size() != 2 || !size[0].is_number_integer() ||
                !size[1].is_number_integer() || size[0].get<int>() <= 0 || size[1].get<int>() <= 0)
                bad(e.path, "needs 'size': [width, height] in whole points");
            e.width = size[0];
            e.height = size[1];
        }
        if (e.kind == "sheet" || e.kind == "font") {
            if (!j.contains("module") || !j["module"].is_string())
                bad(e.path, "a sheet needs its 'module' path");
            // Dropping four characters removes ".png", the extension already enforced for sheets
            // and fonts.
            std::string stem = e.path.substr(0, e.path.size() - 4);
            if (j["module"].get<std::string>() != stem + ".json")
                bad(e.path, "its module must be " + stem + ".json");
        }
        if (e.kind == "speech") {
            for (const char* f : {"name", "lang", "speaker", "text"})
                if (!j.contains(f) || !j[f].is_string() || j[f].get<std::string>().empty())
                    bad(e.path, std::string("speech needs '") + f + "'");
            // makeSpeech looks up the language and speaker with at(), so an unknown one is caught
            // here, where the message can name the entry.
            if (!m.languages.contains(j["lang"].get<std::string>()))
                bad(e.path, "language '" + j["lang"].get<std::string>() + "' has no voice");
            if (!m.speakers.contains(j["speaker"].get<std::string>()))
                bad(e.path, "unknown speaker '" + j["speaker"].get<std::string>() + "'");
        } else if (!knownArt(e.kind, e.art)) {
            bad(e.path, "no way to make a " + e.kind + " with art '" + e.art + "'");
        }
        if (e.kind == "video" && (!j.contains("lang") || !j.contains("package")))
            bad(e.path, "a video needs 'lang' and 'package'");
        m.entries.push_back(std::move(e));
    }
    return m;
}

Manifest loadManifest(const std::string& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("cannot read manifest " + file);
    nlohmann::json doc;
    try {
        in >> doc;
    } catch (const std::exception& ex) {
        throw std::runtime_error("manifest " + file + " is not valid JSON: " + ex.what());
    }
    return parseManifest(doc);
}

} // namespace assetgen
