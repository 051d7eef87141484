// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/puzzle/puzzle_game.h"

#include "app/frame/app.h"
#include "app/frame/app_config.h"
#include "app/frame/logger.h"
#include "app/frame/utilities.h"
#include "app/games/puzzle/puzzle_rules.h"
#include "app/hud/hud.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

#include <algorithm>
#include <numeric>

namespace app::puzzle {

namespace {

// Runs one jigsaw from the layout to the reload that replaces it. build() lays out the board, the
// buttons and the cut pieces; didShow() attaches the touch listeners and starts the first deal;
// from then on onPieceTouch() drives pick-up, drag and drop. The drops move the game on: placed_
// decides when the next batch is dealt and when the picture is complete. inputOpen_ gates the
// pieces while they are dealt or shrink after a wrong drop, and each piece's `motion` is cancelled
// before a finger or a drop takes over its position. Once the scene is leaving, input does not
// open again.
constexpr double cx = kContentCentre.x, cy = kContentCentre.y;
constexpr double kTravel = 1000; // how far the board comes from and goes to, off screen
constexpr double kButtonSize = 50;
const std::string kDir = "images/puzzle/in-game/";
const std::string kLines = "dolphin_jigsaw_";
// The dolphin comes for the line and goes, comes and goes, or comes and stays for what follows.
constexpr Voice kAway{"none", false}, kOnScreen{"dolphin", false}, kStays{"dolphin", true};

// An absent level, one that is not an integer and one outside 1 to kPictures all end in the random
// draw, so level_ is in range in every case.
int levelParam(App& app, const engine::Json& params) {
    const auto it = params.find("level");
    if (it != params.end() && it->is_number_integer()) {
        const int level = it->get<int>();
        if (level >= 1 && level <= kPictures) return level;
    }
    return app.random().between(1, kPictures);
}

// Checks the type but not the range: any integer goes on to puzzleGrade() as it is.
int gradeParam(const engine::Json& params) {
    const auto it = params.find("grade");
    return it != params.end() && it->is_number_integer() ? it->get<int>() : 1;
}

} // namespace

// With the right edge at 480 this gives 480 - 50 - 30 - 144 = 256.
double PuzzleGame::boardX() const {
    // The right edge less a button, a margin and half the picture.
    return app().pelko().SCREEN_BOUNDS.xMax - kButtonSize - 30 - kPuzzlePictureSize / 2;
}

// [SECTION] Building the screen

void PuzzleGame::build(const engine::Json& params) {
    LOG_FUNCTION;
    level_ = levelParam(app(), params);
    grade_ = &puzzleGrade(gradeParam(params));
    // Compared as JSON values, so only a real boolean true counts; a number or a string leaves the
    // flag false.
    isSecondRun_ = params.value("isSecondRun", engine::Json(false)) == engine::Json(true);
    inputOpen_ = false;
    setIdlePrompt({kLines + "idle_", "jigsaw_idle", kAway});

    if (auto background = app().rt().newImageRect(kDir + "jigsaw-game-background.jpg", 700, 380, &view())) {
        background->x = cx;
        background->y = cy;
    }
    // The board and the buttons keep to the right edge: this group follows it, whatever they are
    // doing inside it.
    const ScreenBounds& screen = app().pelko().SCREEN_BOUNDS;
    // Made before piecesGroup_, so the pieces are drawn above the board and the buttons.
    rightSide_ = app().rt().newGroup(&view());
    leftEdge_ = screen.xMin;
    rightEdge_ = screen.xMax;
    buildBoard();
    buildGradeButtons();

    const double left = screen.xMin;
    piecesGroup_ = app().rt().newGroup(&view());
    // correctX is worked out for the board's resting place, not for where it starts its slide. The
    // pieces' group and the board's group both start at x 0, so positions in the two can be
    // compared directly. Pieces wait 150 points beyond the left edge until they are dealt.
    for (JigsawPiece& cut : slice(app(), *grade_->grid, level_, boardX(), grade_->y0)) {
        piecesGroup_->insert(cut.view);
        cut.view->x = left - 150;
        cut.view->y = cy;
        // Comes last in the loop because the move empties `cut`. The vector does not grow after
        // build(), so indices and references into it stay valid for the listeners.
        pieces_.emplace_back().cut = std::move(cut);
    }
}

void PuzzleGame::buildBoard() {
    engine::Runtime& rt = app().rt();
    board_ = rt.newGroup(rightSide_.get());
    if (auto frame = rt.newImageRect(kDir + "in-game-frame.png", 306, 309, board_.get())) frame->x = 3;
    if (auto faint = rt.newImageRect(jigsawPicturePath(app(), level_), kPuzzlePictureSize, kPuzzlePictureSize,
                                     board_.get())) {
        faint->y = -3;
        faint->alpha = 0.3;
    }
    board_->x = app().pelko().SCREEN_BOUNDS.xMax + kTravel;
    board_->y = cy;
    tween(board_, {.to = {{"x", boardX()}}, .time = 1000, .transition = engine::easing::outQuad});
}

void PuzzleGame::buildGradeButtons() {
    const double x = app().pelko().SCREEN_BOUNDS.xMax - 35;
    for (const PuzzleGrade& g : kPuzzleGrades) {
        auto button =
            app().rt().newImageRect(std::string(g.buttonImage), kButtonSize, kButtonSize, rightSide_.get());
        if (!button) continue;
        button->x = x;
        // Grades 1, 2 and 3 sit 60 points above, level with and 60 points below the centre.
        button->y = cy + (g.grade - 2) * 60;
        buttons_.push_back(button);
        addEventListener(
            app(), this, button, "touch",
            listener([this, grade = g.grade](engine::TouchEvent& e) { return onGradeButton(grade, e); }));
    }
}

// [SECTION] A new size of the window

// The right side follows the right edge, and with it the pieces' places on the board and the
// pieces lying there. The pieces still to be dealt wait beyond the left edge. The tray lies in the
// content, but a piece left lying near an edge that came closer is pushed back into view, as if a
// finger had dragged it there; a piece under a finger stays with it.
void PuzzleGame::followScreen() {
    const ScreenBounds& screen = app().pelko().SCREEN_BOUNDS;
    // Both are distances moved since the last layout, and the stored edges are renewed at once so
    // that no shift is applied twice. If the right edge goes from 480 to 520, the right side, each
    // correctX and the pieces already home move by 40.
    const double right = screen.xMax - rightEdge_, left = screen.xMin - leftEdge_;
    leftEdge_ = screen.xMin;
    rightEdge_ = screen.xMax;
    rightSide_->x += right;
    for (Piece& piece : pieces_) {
        piece.cut.correctX += right;
        engine::DisplayObject& view = *piece.cut.view;
        if (piece.home) {
            view.x += right;
        } else if (!piece.dealt) {
            view.x += left;
        } else if (!piece.drag) {
            engine::Point at{view.x, view.y};
            // One push corrects a single axis, so a piece in a corner needs at least two passes.
            // The limit ends the loop even on a screen so small that the pushes would never
            // settle.
            for (int i = 0; i < 10; ++i) {
                const auto push = pushBack(at, {screen.xMin, screen.xMax, screen.yMin, screen.yMax});
                if (!push) break;
                (push->alongX ? at.x : at.y) = push->to;
            }
            view.x = at.x;
            view.y = at.y;
        }
    }
}

// [SECTION] Showing and hiding

void PuzzleGame::didShow() {
    for (std::size_t i = 0; i < pieces_.size(); ++i) {
        Piece& piece = pieces_[i];
        if (!piece.cut.picture) continue;
        // The listener captures the index and is kept in the piece, because dropHome() has to hand
        // the same listener back to remove it.
        piece.touch = listener([this, i](engine::TouchEvent& e) { return onPieceTouch(pieces_[i], e); });
        addEventListener(app(), this, piece.cut.picture, "touch", piece.touch);
    }
    placed_ = 0;
    dragging_ = false;
    // The deal does not wait for the spoken line: the two run side by side, and the line's end
    // restarts the idle timing.
    after(500, [this] { firstDeal(); });
    say(
        kLines + (isSecondRun_ ? "new_level" : "intro"), [this] { restartIdle(); }, kOnScreen);
}

void PuzzleGame::willHide() {
    LOG_FUNCTION;
    PRINT(app(), "exit");
}

// [SECTION] Dealing

void PuzzleGame::firstDeal() {
    order_.resize(pieces_.size());
    // Shuffling the indices 0 to n - 1 gives each piece exactly one place in the deal order.
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    shuffle(app(), order_);
    deal(0, true);
    // A dealt piece may take up to 200 + 1000 ms, so input can open while some are still moving.
    // pickUp() copes with that by cancelling the piece's motion.
    after(1000, [this] { openInput(); });
}

// Pieces first to first + batch - 1 of the deal order come into the tray's slots.
void PuzzleGame::deal(std::size_t first, bool firstDeal) {
    const PuzzleGrade& g = *grade_;
    // The second condition cuts the last batch short when fewer pieces are left. With a batch of
    // 3, deal(3, false) brings entries 3, 4 and 5 of the order into slots 1, 2 and 3.
    for (int slot = 1; slot <= g.batch && first + slot - 1 < order_.size(); ++slot) {
        Piece& piece = pieces_[order_[first + slot - 1]];
        piece.dealt = true;
        piece.cut.view->toFront();
        const double delay = app().random().between(100, 200);
        const double time = app().random().between(800, 1000);
        const double rotation = app().random().between(-5, 5);
        piece.motion = tween(piece.cut.view, {.to = {{"xScale", g.trayScale},
                                                     {"yScale", g.trayScale},
                                                     {"x", kTrayX},
                                                     {"y", trayY(g, slot, firstDeal)},
                                                     {"rotation", rotation}},
                                              .time = time,
                                              .delay = delay,
                                              .transition = engine::easing::outExpo,
                                              .onComplete = [this, firstDeal] {
                                                  // In a later deal the first piece to arrive opens
                                                  // input, 900 ms after the start at the earliest. The
                                                  // first deal leaves this to the timer in
                                                  // firstDeal().
                                                  if (!firstDeal) openInput();
                                              }});
    }
}

// Never once the game is leaving: the pieces slide out with the board.
void PuzzleGame::openInput() {
    if (!leaving()) inputOpen_ = true;
}

// [SECTION] Pieces under fingers

bool PuzzleGame::idleHeld() const {
    // Goes by the pieces' own drags, not by dragging_: a piece still under a finger counts as held
    // even after another finger's drop has ended the dragging.
    return std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.drag.has_value(); });
}

bool PuzzleGame::onPieceTouch(Piece& piece, engine::TouchEvent& e) {
    idleTouch();
    // Compares touch ids, so a second finger on the same piece can neither move it nor drop it.
    const bool held = piece.drag && piece.drag->touch == e.id;
    const bool ends = e.phase == engine::TouchPhase::Ended || e.phase == engine::TouchPhase::Cancelled;
    if (!inputOpen_) {
        if (held && ends) release(piece); // let go during a deal: it can be picked up again later
        return false;
    }
    switch (e.phase) {
    case engine::TouchPhase::Began:
        if (!piece.drag) pickUp(piece, e); // a second finger on a held piece changes nothing
        break;
    case engine::TouchPhase::Moved:
        if (held && dragging_) follow(piece, e);
        break;
    case engine::TouchPhase::Ended:
        if (!held) break;
        if (dragging_)
            drop(piece);
        else
            release(piece); // the other finger's drop ended the dragging: not judged
        break;
    case engine::TouchPhase::Cancelled:
        // Unlike a drop, a cancel is handled even when dragging_ is already false.
        if (held) cancel(piece);
        break;
    }
    return true;
}

void PuzzleGame::pickUp(Piece& piece, const engine::TouchEvent& e) {
    const auto& view = piece.cut.view;
    dragging_ = true;
    app().rt().touches().setFocus(piece.cut.picture, e.id);
    view->toFront();
    // Must come before the scale is set: a deal or shrink still running would go on writing its
    // own scale and position over the finger's.
    app().rt().cancelTransition(std::exchange(piece.motion, {}));
    view->xScale = view->yScale = 1;
    const UprightTurn turn = uprightTurn(view->rotation);
    view->rotation = turn.from;
    // This turn is deliberately outside `motion`: follow() cancels `motion` on every move and
    // would otherwise stop the piece half turned.
    tween(view, {.to = {{"rotation", turn.to}}, .time = 150});
    // Stores where the piece and the finger each started, so the piece keeps its offset from the
    // finger instead of jumping under it.
    piece.drag = PieceDrag{e.id, {view->x, view->y}, {e.xStart, e.yStart}};
    app().pelko().soundmanager->loadPlayDispose("sfx_pickup_piece");
}

void PuzzleGame::follow(Piece& piece, const engine::TouchEvent& e) {
    const auto& view = piece.cut.view;
    // Ends the push-back of an earlier move, which would otherwise pull against the position set
    // below.
    app().rt().cancelTransition(std::exchange(piece.motion, {}));
    const engine::Point at = piece.drag->follow(e);
    view->x = at.x;
    view->y = at.y;
    const ScreenBounds& screen = app().pelko().SCREEN_BOUNDS;
    if (const auto push = pushBack(at, {screen.xMin, screen.xMax, screen.yMin, screen.yMax})) {
        // The finger keeps the piece where the push leaves it, so the next move does not undo it.
        double& start = push->alongX ? piece.drag->pieceStart.x : piece.drag->pieceStart.y;
        // If the finger puts the piece at x = -20 and the push leads to 10, the start moves by 30.
        // Each move corrects one axis; a piece beyond two edges gets the other on a later move.
        start += push->to - (push->alongX ? at.x : at.y);
        piece.motion = tween(view, {.to = {{push->alongX ? "x" : "y", push->to}},
                                    .time = 150,
                                    .transition = engine::easing::inOutQuad});
    }
}

// Gives up the finger and nothing more: position, scale and dragging_ stay as they are, and the
// callers decide what follows. The focus goes first because the touch id is lost with the drag.
void PuzzleGame::release(Piece& piece) {
    if (piece.drag) app().rt().touches().releaseFocus(piece.drag->touch);
    piece.drag.reset();
}

void PuzzleGame::drop(Piece& piece) {
    restartIdle();
    dragging_ = false;
    release(piece);
    // Stops a push-back that is still running, so the piece is judged where it is now and does not
    // drift on afterwards.
    app().rt().cancelTransition(std::exchange(piece.motion, {}));
    const auto& view = piece.cut.view;
    if (dropsHome({view->x, view->y}, {piece.cut.correctX, piece.cut.correctY}))
        dropHome(piece);
    else
        dropWrong(piece);
}

void PuzzleGame::dropHome(Piece& piece) {
    const auto& view = piece.cut.view;
    // A piece that is home takes no more touches, so it cannot be picked up or counted in placed_
    // twice.
    removeEventListener(app(), this, piece.cut.picture, "touch", piece.touch);
    // From here followScreen() moves the piece along with the board.
    piece.home = true;
    view->x = piece.cut.correctX;
    view->y = piece.cut.correctY;
    ++placed_;
    app().pelko().soundmanager->loadPlayDispose("sfx_correct_answer");
    const bool more = placed_ < static_cast<int>(pieces_.size());
    if (more)
        say(kLines + "correct_" + std::to_string(nonRepeatingRandom(app(), 1, 4, "jigsaw_correct")), {},
            kAway);
    // A multiple of the batch means that every piece dealt so far is home, so placed_ is also the
    // index of the next one to deal. With a batch of 3, the third piece home calls deal(3, false).
    // `more` keeps the last piece from starting an empty deal, which would leave input closed.
    if (more && placed_ % grade_->batch == 0) {
        inputOpen_ = false;
        deal(static_cast<std::size_t>(placed_), false);
    }
    view->xScale = view->yScale = 1.2;
    tween(view, {.to = {{"xScale", 1}, {"yScale", 1}}, .time = 200});
    // Runs halfway through the 200 ms shrink from 1.2 back to 1. `more` is captured by value, so
    // the outcome is the one decided at the drop.
    after(100, [this, more] {
        if (more)
            app().pelko().soundmanager->loadPlayDispose("sfx_pickup.mp3");
        else
            complete();
    });
}

// The piece stays where it was dropped, upright, back at its tray size.
void PuzzleGame::dropWrong(Piece& piece) {
    // Closed for the 150 ms of the shrink, so this piece cannot be picked up before it is back at
    // tray size. The callback is what opens input again.
    inputOpen_ = false;
    shrinkToTray(piece, [this] { openInput(); });
    app().pelko().soundmanager->loadPlayDispose("sfx_wrong_answer");
    sayWrong();
}

// Not judged, even if the piece lies right over its place. Input stays open, so a finger may take
// the piece while it shrinks; pickUp() then stops the shrink.
void PuzzleGame::cancel(Piece& piece) {
    dragging_ = false;
    release(piece);
    app().rt().cancelTransition(std::exchange(piece.motion, {}));
    shrinkToTray(piece);
    sayWrong();
    restartIdle();
}

void PuzzleGame::shrinkToTray(Piece& piece, std::function<void()> onEnd) {
    // Kept in `motion` so that pickUp(), follow() or a drop can stop it.
    piece.motion =
        tween(piece.cut.view, {.to = {{"xScale", grade_->trayScale}, {"yScale", grade_->trayScale}},
                               .time = 150,
                               .onComplete = std::move(onEnd)});
}

// [SECTION] The finished picture

void PuzzleGame::complete() {
    // The ending is a chain of callbacks: the line's end starts the HUD's celebration, and the
    // celebration's end calls celebrationOver().
    holdIdle();
    say(
        kLines + "complete",
        [this] { app().pelko().HUD->showLevelComplete([this] { celebrationOver(); }, *this); }, kStays);
}

void PuzzleGame::celebrationOver() {
    // A grade button may have been chosen during the celebration; its own slide-out then does the
    // reload, and a second one must not start here.
    if (leaving()) return;
    setLeaving();
    tween(board_, {.to = {{"x", board_->x - kTravel}}, .time = 1000, .transition = engine::easing::inCubic});
    // All pieces are home by now, so their group slides as a whole beside the board. Just one of
    // the two equal tweens carries the reload, which keeps it to a single call.
    tween(piecesGroup_, {.to = {{"x", piecesGroup_->x - kTravel}},
                         .time = 1000,
                         .transition = engine::easing::inCubic,
                         .onComplete = [this] { reloadWithAnotherPicture(grade_->grade); }});
}

void PuzzleGame::reloadWithAnotherPicture(int grade) {
    // Draws until the picture differs from the current one, so kPictures must be at least 2 or the
    // loop would never end.
    int next = level_;
    while (next == level_)
        next = app().random().between(1, kPictures);
    reloadScene(app(),
                engine::SceneOptions{.params = {{"level", next}, {"grade", grade}, {"isSecondRun", true}}});
}

// [SECTION] The grade buttons

bool PuzzleGame::onGradeButton(int grade, engine::TouchEvent& e) {
    return touchButton(buttons_[static_cast<std::size_t>(grade - 1)], e,
                       [this, grade] { gradeChosen(grade); });
}

void PuzzleGame::gradeChosen(int grade) {
    releaseButton(buttons_[static_cast<std::size_t>(grade - 1)]);
    holdIdle();
    // Closed at once, while the line is still to be spoken: a piece let go from now on is released
    // where it is and not judged.
    inputOpen_ = false;
    say(
        kLines + std::to_string(3 * grade) + "_pieces",
        [this, grade] {
            // Pieces may be on the board, in the tray or still waiting, so each one moves by the
            // same distance from its own place. The board's tween carries the reload.
            for (const Piece& piece : pieces_)
                tween(piece.cut.view, {.to = {{"x", piece.cut.view->x - kTravel}},
                                       .time = 1000,
                                       .transition = engine::easing::inCubic});
            tween(board_, {.to = {{"x", board_->x - kTravel}},
                           .time = 1000,
                           .transition = engine::easing::inCubic,
                           .onComplete = [this, grade] { reloadWithAnotherPicture(grade); }});
        },
        kAway);
    // From here openInput() does nothing, so a shrink or a deal that ends during the line cannot
    // open input again, and celebrationOver() returns without a reload of its own.
    setLeaving();
}

// [SECTION] Lines

void PuzzleGame::sayWrong() {
    // Draws one of four lines under its own key, apart from the draw for the praise lines. Wrong
    // drops and cancelled touches share it.
    say(kLines + "wrong_" + std::to_string(nonRepeatingRandom(app(), 1, 4, "jigsaw_wrong")), {}, kAway);
}

} // namespace app::puzzle
