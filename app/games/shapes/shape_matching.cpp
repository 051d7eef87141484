// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/shapes/shape_matching.h"

#include "app/frame/app.h"
#include "app/frame/app_config.h"
#include "app/frame/logger.h"
#include "app/frame/utilities.h"
#include "app/games/game_pieces.h"
#include "app/games/shapes/shape_rules.h"
#include "app/hud/hud.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

#include <numeric>

namespace app::shapes {

namespace {

// Plays one round of the shape puzzle: build() cuts a picture into six cells, gives each a
// shuffled shape with a slot, and parks the pieces below the screen. Pieces stay in pieces_ by
// cell, while order_ holds a shuffled order of play and current_ points into it. A round goes from
// riseCurrentPiece() through takeTouches() and onPieceTouch() to drop(), which either places the
// piece and raises the next or glides it back. After the last piece come a spoken line, the
// celebration and pictureDone(), which reloads the scene. Touch handling, followScreen() and the
// tweens share drag_, rise_ and glideBack_.
constexpr double cx = kContentCentre.x, cy = kContentCentre.y;
constexpr double kPieceScale = 0.75;    // pieces and slots alike
constexpr double kPictureInPiece = 1.3; // the cell's scale inside its piece
constexpr double kBoardTravel = 1000;   // how far off screen the board comes from and goes to
const std::string kDir = "images/shapes/";
const std::string kPraise = "dolphin_shapematch_correct_";

// The picture's size when it is missing: a board without pieces to play, but a working exit.
constexpr double kNominalWidth = 390, kNominalHeight = 260;

// A missing value, a non-integer one such as 3.0, or one outside 1 to kPictures (0 or 6 with five
// pictures) all give nullopt, on which build() draws a level at random.
std::optional<int> levelParam(const engine::Json& params) {
    const auto it = params.find("levelIndex");
    if (it == params.end() || !it->is_number_integer()) return std::nullopt;
    const int level = it->get<int>();
    if (level < 1 || level > kPictures) return std::nullopt;
    return level;
}

} // namespace

// Without a slot image the piece's own place counts as its slot. drop() then measures a distance
// of zero, so wherever the piece is let go it is placed and the round can still be finished.
engine::Point ShapeMatching::Piece::slotPosition() const {
    return slot ? engine::Point{slot->x, slot->y} : engine::Point{view->x, view->y};
}

// Two steps of lookup: with order_ starting {3, 0, 5} and current_ at 1, the piece in play is
// pieces_[0]. Null before build() has filled order_ and again once current_ has passed its end.
const ShapeMatching::Piece* ShapeMatching::currentPiece() const {
    return current_ < order_.size() ? &pieces_[order_[current_]] : nullptr;
}

// Worked out afresh at each call from the current screen bounds, so callers must not keep the
// result across a resize. With no piece in play the nominal height stands in: 130 * 1.3 = 169,
// which puts the centre 169 * 0.75 / 2 = 63.375 above the bottom edge.
engine::Point ShapeMatching::restPosition() const {
    const Piece* piece = currentPiece();
    const double height = piece ? piece->view->height() : kCellSize * kPictureInPiece;
    return {cx, app().pelko().SCREEN_BOUNDS.yMax - height * kPieceScale / 2};
}

// [SECTION] Building the board

void ShapeMatching::build(const engine::Json& params) {
    LOG_FUNCTION;
    engine::Runtime& rt = app().rt();
    if (const auto level = levelParam(params))
        levelIndex_ = *level;
    else
        levelIndex_ = app().random().between(1, kPictures);
    // Compared as JSON rather than converted to bool, so a value of another type counts as false
    // instead of failing the conversion.
    isSecondRun_ = params.value("isSecondRun", engine::Json(false)) == engine::Json(true);
    setIdlePrompt({"dolphin_shapematch_idle_", "shapes_idle"});

    if (auto background = rt.newImageRect(kDir + "blocks-game-background.jpg", 700, 380, &view())) {
        background->x = cx;
        background->y = cy;
    }
    board_ = rt.newGroup(&view());
    if (auto board = newImageAtOriginalSize(app(), kDir + "blocks-game-board.png", board_.get())) {
        board->x = cx;
        board->y = cy - 30;
    }
    const std::string packageId = app().currentPackageId().value_or("");
    const std::string picturePath = kDir + packageId + "/shapematch-" + std::to_string(levelIndex_) + ".png";
    const auto picture = newImageAtOriginalSize(app(), picturePath, board_.get());
    const double pictureX = cx - 3, pictureY = cy - 32;
    double width = kNominalWidth, height = kNominalHeight;
    // Stays null when the picture is missing; the slots are then laid out from the nominal size.
    engine::SheetPtr cells;
    if (picture) {
        picture->x = pictureX;
        picture->y = pictureY;
        width = picture->width();
        height = picture->height();
        std::vector<engine::SheetFrame> frames;
        // For a picture of 390 x 260 the cells start at x 0, 130 and 260 and y 0 and 130; cell 4,
        // for example, starts at (130, 130). The frames must be added in this order, because piece
        // i later asks for cell i + 1.
        for (int i = 0; i < 6; ++i) {
            const engine::Point o = cellOrigin(i, width, height);
            frames.push_back(
                {.x = int(o.x), .y = int(o.y), .width = int(kCellSize), .height = int(kCellSize)});
        }
        cells = rt.images().sheet(picturePath, std::move(frames), int(width), int(height));
    } else {
        PRINT(app(), "no picture " + picturePath);
    }

    std::vector<std::string> shapes(kShapes.begin(), kShapes.end());
    // Only the shapes are shuffled, not the cells, so the same picture is cut differently from
    // round to round while pieces_ keeps the picture's cell order.
    shuffle(app(), shapes);
    const double bottom = app().pelko().SCREEN_BOUNDS.yMax;
    // Remembers the edge the pieces are placed against; followScreen() moves them by the
    // difference from it.
    bottom_ = bottom;
    for (int i = 0; i < 6; ++i) {
        const engine::Point o = cellOrigin(i, width, height);
        auto slot = rt.newImageRect(kDir + shapes[i] + "-slot.png", kCellSize, kCellSize, board_.get());
        // Frame i of the sheet is asked for as cell i + 1: cells count from 1, the loop from 0.
        Piece piece = makePiece(shapes[i], cells, i + 1, width);
        piece.slot = slot;
        if (slot) {
            slot->xScale = slot->yScale = kPieceScale;
            // From a corner inside the picture to a centre on the board. At a width of 390, cell 0
            // gives 0 + 65 - 195, so 130 left of the picture's centre; cell 1 falls on the centre
            // and cell 2 lies 130 to the right.
            slot->x = o.x + kCellSize / 2 + pictureX - width / 2;
            slot->y = o.y + kCellSize / 2 + pictureY - height / 2;
        }
        piece.view->x = cx;
        // A piece about 169 high at scale 0.75 reaches some 63 points above its centre, so 100
        // below the edge keeps it out of sight.
        piece.view->y = bottom + 100;
        // pieces_ does not change size after this loop. The tween callbacks keep indices into it,
        // and currentPiece() hands out pointers into it.
        pieces_.push_back(std::move(piece));
    }
    order_.resize(pieces_.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    // The order of play is shuffled apart from pieces_, so that cell order and slots stay matched.
    shuffle(app(), order_);

    // The slots and pieces are children of the board and travel with it. The first piece rises
    // only when the board has arrived, since its rest position assumes the board at x 0.
    board_->x = kBoardTravel;
    tween(board_,
          {.to = {{"x", 0}}, .time = 1000, .transition = engine::easing::outCubic, .onComplete = [this] {
               riseCurrentPiece();
           }});
}

// The layers are added from back to front: shadow, masked picture, bevel, question mark. The
// shadow and the question mark are hidden on placing, which leaves the picture and its bevel.
ShapeMatching::Piece ShapeMatching::makePiece(const std::string& shape, const engine::SheetPtr& cells,
                                              int cell, double pictureWidth) {
    engine::Runtime& rt = app().rt();
    Piece piece;
    piece.shape = shape;
    piece.view = rt.newGroup(board_.get());
    piece.view->name = "piece " + shape;
    piece.view->xScale = piece.view->yScale = kPieceScale;
    piece.shadow = rt.newImageRect(kDir + shape + "-shadow.png", kCellSize, kCellSize, piece.view.get());
    // The mask grows with the picture's width: 390 / 400 * 1.07 gives about 1.043.
    const double maskScale = pictureWidth / 400 * 1.07;
    piece.picture =
        newMaskedCell(app(), cells, cell, kDir + shape + ".png", maskScale, maskScale, *piece.view);
    if (piece.picture) {
        piece.picture->name = "cell " + std::to_string(cell);
        piece.picture->xScale = piece.picture->yScale = kPictureInPiece;
    }
    piece.bevel = rt.newImageRect(kDir + shape + "-bevel.png", kCellSize, kCellSize, piece.view.get());
    piece.question = rt.newImageRect(kDir + "blocks-game-questionmark.png", 72, 81, piece.view.get());
    return piece;
}

// [SECTION] Showing and hiding

void ShapeMatching::didShow() {
    // The idle countdown starts when the greeting has been spoken, so the prompt does not run into
    // it.
    say(isSecondRun_ ? "dolphin_shapematch_new_level" : "dolphin_shapematch_intro",
        [this] { restartIdle(); });
    onCharacterTouch("dolphin", [this] { dolphinTouched(); });
    onCharacterTouch("dira", [this] { say("dira_touch_" + std::to_string(app().random().between(1, 2))); });
}

// [SECTION] The piece in play

void ShapeMatching::riseCurrentPiece(double delay) {
    const Piece* piece = currentPiece();
    if (!piece) return;
    // Each piece was added to the board before the slots of later cells, so without this it would
    // pass behind them.
    piece->view->toFront();
    const engine::Point rest = restPosition();
    const std::size_t index = order_[current_];
    // The piece takes touches only once it has arrived, so a finger cannot catch it on the way up.
    // The handle is kept for followScreen(), which restarts a rise cut short.
    rise_ = tween(piece->view, {.to = {{"x", rest.x}, {"y", rest.y}},
                                .time = 500,
                                .delay = delay,
                                .transition = engine::easing::outQuad,
                                .onComplete = [this, index] { takeTouches(pieces_[index]); }});
}

void ShapeMatching::glideBack(const Piece& piece) {
    const engine::Point rest = restPosition();
    // The touch listener stays on during the glide, so the child can catch the piece again; the
    // handle lets that touch stop the tween.
    glideBack_ =
        tween(piece.view,
              {.to = {{"x", rest.x}, {"y", rest.y}}, .time = 300, .transition = engine::easing::inOutQuad});
}

// The pieces still to be placed keep to the bottom edge: those waiting below it, and the piece in
// play at its rest on it. One on its way up or back sets off again for its new rest; one under a
// finger stays with the finger, and a wrong drop sends it to the new rest.
void ShapeMatching::followScreen() {
    const double bottom = app().pelko().SCREEN_BOUNDS.yMax;
    // If the bottom edge moves from 320 to 350, by is 30 and the waiting pieces go down 30.
    // bottom_ is updated before the early return below, so a change during a drag is not counted
    // twice.
    const double by = bottom - bottom_;
    bottom_ = bottom;
    // Starting at current_ leaves the placed pieces alone: they belong to their slots, not to the
    // edge.
    for (std::size_t i = current_; i < order_.size(); ++i)
        if (i != current_ || !drag_) pieces_[order_[i]].view->y += by;
    const Piece* piece = currentPiece();
    if (!piece || drag_) return;
    engine::Runtime& rt = app().rt();
    // A tween still running aims at the old rest, so it is cancelled and started again from where
    // the piece is now. The new rise has no delay, as the piece may already be moving.
    if (rt.cancelTransition(rise_)) riseCurrentPiece(0);
    if (rt.cancelTransition(glideBack_)) glideBack(*piece);
}

// Only the piece in play listens, so two pieces are never in play at once.
void ShapeMatching::takeTouches(Piece& piece) {
    // Without a picture there is nothing to touch, and the piece just rests there.
    if (!piece.picture) return;
    // Kept in a member because the removal has to name the same listener. There is room for one,
    // so stopTakingTouches() must run before the next piece takes touches.
    pieceTouch_ = listener([this](engine::TouchEvent& e) { return onPieceTouch(e); });
    addEventListener(app(), this, piece.picture, "touch", pieceTouch_);
}

void ShapeMatching::stopTakingTouches(Piece& piece) {
    if (piece.picture && pieceTouch_) removeEventListener(app(), this, piece.picture, "touch", pieceTouch_);
    pieceTouch_.reset();
}

bool ShapeMatching::onPieceTouch(engine::TouchEvent& e) {
    idleTouch();
    Piece* piece = current_ < order_.size() ? &pieces_[order_[current_]] : nullptr;
    // Swallows touches once nothing is in play, which also protects the lookups below.
    if (levelDone_ || !piece) return true;
    // One finger drags the piece; the others' touches on it are swallowed.
    const bool ownFinger = drag_ && drag_->touch == e.id;
    switch (e.phase) {
    case engine::TouchPhase::Began:
        if (drag_) return true;
        // With the focus set, the picture goes on getting this finger's events after the finger
        // has slid off it.
        app().rt().touches().setFocus(piece->picture, e.id);
        piece->view->toFront();
        // The glide must stop before the piece's position is read for the drag below; otherwise
        // tween and finger would both move the piece.
        app().rt().cancelTransition(std::exchange(glideBack_, {}));
        drag_ = PieceDrag{e.id, {piece->view->x, piece->view->y}, {e.x, e.y}};
        app().pelko().soundmanager->loadPlayDispose("sfx_pickup_piece");
        break;
    case engine::TouchPhase::Moved: {
        if (!ownFinger) return true;
        const engine::Point to = drag_->follow(e);
        piece->view->x = to.x;
        piece->view->y = to.y;
        break;
    }
    case engine::TouchPhase::Ended:
    // A cancelled touch is handled as a drop, so the piece is never left hanging where the finger
    // was lost.
    case engine::TouchPhase::Cancelled:
        if (!ownFinger) return true;
        // Cleared before drop(), because followScreen() and idleHeld() take a set drag_ to mean
        // that a finger still holds the piece.
        drag_.reset();
        drop(*piece);
        break;
    }
    return true;
}

void ShapeMatching::drop(Piece& piece) {
    // Both axes must be under 30: 25 across and 17 down snaps, 30 across and 0 down does not.
    if (snapsOntoSlot({piece.view->x, piece.view->y}, piece.slotPosition()))
        dropCorrect(piece);
    else
        dropWrong(piece);
    // Runs after current_ may have advanced, so after the last piece idleOver() is already true.
    restartIdle();
}

// The piece must be an element of pieces_ and not a copy, since its index is worked out from its
// address.
void ShapeMatching::dropCorrect(Piece& piece) {
    hud::Hud& hud = *app().pelko().HUD;
    // Asked before any new line is spoken, so that the answer is about the earlier piece's praise.
    const auto spoken = hud.getCurrentSpeakSound();
    const auto* spokenName = spoken ? std::get_if<std::string>(&*spoken) : nullptr;
    const bool praising = spokenName && startsWith(*spokenName, kPraise);
    app().pelko().soundmanager->loadPlayDispose("sfx_correct_answer");
    burstOfLight(piece);
    // Out of play from the drop on: a touch during the snap must not pull it off its slot.
    stopTakingTouches(piece);
    const engine::Point slot = piece.slotPosition();
    const std::size_t index = static_cast<std::size_t>(&piece - pieces_.data());
    tween(piece.view, {.to = {{"x", slot.x}, {"y", slot.y}},
                       .time = 100,
                       .transition = engine::easing::inOutQuad,
                       .onComplete = [this, index] {
                           Piece& placed = pieces_[index];
                           if (placed.shadow) placed.shadow->isVisible = false;
                           if (placed.question) placed.question->isVisible = false;
                       }});
    ++placed_;
    // Moved on at once rather than at the end of the snap: followScreen() then leaves this piece
    // to its slot, and currentPiece() already gives the next one.
    ++current_;
    // The last piece gets the completion line in place of a praise, and no further piece rises.
    // The celebration waits for the line to end, and pictureDone() for the celebration.
    if (placed_ == static_cast<int>(pieces_.size())) {
        say("dolphin_shapematch_complete",
            [this] { app().pelko().HUD->showLevelComplete([this] { pictureDone(); }, *this); });
        return;
    }
    // A praise still being spoken is not followed by another.
    if (!praising) say(kPraise + std::to_string(nonRepeatingRandom(app(), 1, 4, "shapes_correct")));
    // The default delay of 500 ms lets the 100 ms snap finish before the next piece sets off.
    riseCurrentPiece();
}

void ShapeMatching::dropWrong(Piece& piece) {
    app().pelko().soundmanager->loadPlayDispose("sfx_wrong_answer");
    say("dolphin_shapematch_wrong_" + std::to_string(nonRepeatingRandom(app(), 1, 4, "shapes_wrong")));
    glideBack(piece);
}

void ShapeMatching::burstOfLight(const Piece& piece) {
    auto ray = newImageAtOriginalSize(app(), kDir + "blocks-game-godray.png", board_.get());
    if (!ray) return;
    board_->insert(board_->indexOf(*piece.view), ray); // just under the piece
    const engine::Point slot = piece.slotPosition();
    ray->x = slot.x;
    ray->y = slot.y;
    // The ray turns, scales to 0.7 and fades for a second, then removes itself. The callback holds
    // a reference it has to lock, so a ray already gone is simply skipped.
    tween(ray, {.to = {{"rotation", 30}, {"xScale", 0.7}, {"yScale", 0.7}, {"alpha", 0}},
                .time = 1000,
                .transition = engine::easing::inQuad,
                .onComplete = [gone = engine::DisplayRef(ray)] {
                    if (auto r = gone.lock()) r->removeSelf();
                }});
}

// After the celebration: the board slides out and another picture follows.
void ShapeMatching::pictureDone() {
    // From here on onPieceTouch() ignores touches while the board slides out to the left, opposite
    // the side it came from.
    levelDone_ = true;
    tween(board_, {.to = {{"x", -kBoardTravel}},
                   .time = 1000,
                   .transition = engine::easing::inCubic,
                   .onComplete = [this] {
                       int next = levelIndex_;
                       // Draws until the level differs from the one just played, which needs
                       // kPictures to be at least 2.
                       while (next == levelIndex_)
                           next = app().random().between(1, kPictures);
                       // These are the params build() reads: the level is within levelParam()'s
                       // range, and isSecondRun picks the new-level greeting.
                       reloadScene(app(), engine::SceneOptions{
                                              .params = {{"levelIndex", next}, {"isSecondRun", true}}});
                   }});
}

// [SECTION] The characters

void ShapeMatching::dolphinTouched() {
    // Idle prompts are held while the dolphin answers and start again when its line ends. Whatever
    // the characters are saying is stopped first, so the stop does not hit the new line.
    holdIdle();
    app().pelko().HUD->stopCharacters(false);
    say("dolphin_shapematch_touch_1", [this] { restartIdle(); });
}

} // namespace app::shapes
