// SPDX-License-Identifier: GPL-3.0-or-later
// The jigsaw, scene "puzzle_game": a board with a faint copy of one of the package's pictures
// slides in from the right; the picture, cut into 4, 6 or 9 pieces, is dealt a few pieces at a time
// into a tray on the left, and the child drags each onto its place. A drop close enough snaps home;
// any other leaves the piece where it lies, back at its tray size. A finished picture brings the
// celebration and another picture of the same size; three buttons on the right start a new picture
// of 4, 6 or 9 pieces.
//
// Params: `level`, the picture from 1 to kPictures (drawn at random when absent); `grade`,
// 1, 2 or 3 for 4, 6 or 9 pieces (1 when absent); `isSecondRun`, set by the game's own reloads,
// which greets the child with the new-level line instead of the intro.
//
// Fingers: each piece follows the one finger that picked it up. The game keeps one dragging state
// for all of them: while a second piece is held, the first drop (or cancel) ends the dragging, and
// the other piece then stays where it is until it is picked up again.
#pragma once
#include "app/games/game_pieces.h"
#include "app/games/game_scene.h"
#include "app/games/puzzle/image_slicer.h"
#include "app/games/puzzle/puzzle_rules.h"
#include "engine/display.h"
#include "engine/input.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app::puzzle {

class PuzzleGame : public GameScene {
public:
    using GameScene::GameScene;

    struct Piece {
        JigsawPiece cut;
        Listener touch;
        bool home = false;
        bool dealt = false; // on its way to the tray or out of it; before that beyond the left edge
        std::optional<PieceDrag> drag; // the finger holding it
        // Its deal, push-back or shrink: stopped when a finger takes the piece.
        engine::TransitionHandle motion{};
    };

    // [SECTION] For the tests and the players
    int level() const { return level_; }
    const PuzzleGrade& grade() const { return *grade_; }
    // In grid order (the slicer's).
    const std::vector<Piece>& pieces() const { return pieces_; }
    // Indices into pieces(), in the order they are dealt.
    const std::vector<std::size_t>& dealOrder() const { return order_; }
    // In a group with the grade buttons that follows the right edge of the visible screen (at x 0
    // until the window changes its size).
    const std::shared_ptr<engine::Group>& board() const { return board_; }
    const std::shared_ptr<engine::Group>& piecesGroup() const { return piecesGroup_; }
    // For grades 1, 2 and 3.
    const std::vector<std::shared_ptr<engine::Image>>& gradeButtons() const { return buttons_; }
    // The board's resting x in content points: the finished picture's centre.
    double boardX() const;
    int placed() const { return placed_; }
    bool inputOpen() const { return inputOpen_; }
    bool dragging() const { return dragging_; }

private:
    void build(const engine::Json& params) override;
    void didShow() override;
    void willHide() override;
    void followScreen() override;
    bool idleOver() const override { return placed_ == static_cast<int>(pieces_.size()); }
    bool idleHeld() const override;

    void buildBoard();
    void buildGradeButtons();
    void firstDeal();
    void deal(std::size_t first, bool firstDeal);
    void openInput();

    bool onPieceTouch(Piece& piece, engine::TouchEvent& e);
    void pickUp(Piece& piece, const engine::TouchEvent& e);
    void follow(Piece& piece, const engine::TouchEvent& e);
    void release(Piece& piece);
    void drop(Piece& piece);
    void dropHome(Piece& piece);
    void dropWrong(Piece& piece);
    void cancel(Piece& piece);
    void shrinkToTray(Piece& piece, std::function<void()> onEnd = {});
    void complete();
    void celebrationOver();

    bool onGradeButton(int grade, engine::TouchEvent& e);
    void gradeChosen(int grade);
    void reloadWithAnotherPicture(int grade);

    void sayWrong();

    int level_ = 1;
    const PuzzleGrade* grade_ = &kPuzzleGrades[0];
    bool isSecondRun_ = false;
    std::shared_ptr<engine::Group> rightSide_, board_, piecesGroup_;
    double leftEdge_ = 0, rightEdge_ = 0; // of the visible screen the game is laid out for
    std::vector<std::shared_ptr<engine::Image>> buttons_;
    std::vector<Piece> pieces_;
    std::vector<std::size_t> order_;
    int placed_ = 0;
    bool inputOpen_ = false;
    bool dragging_ = false;
};

} // namespace app::puzzle
