// SPDX-License-Identifier: GPL-3.0-or-later
// The shape game, scene "shape_matching": a picture on a board with six shaped holes, and six
// pieces cut from the picture in those shapes that rise one at a time from the bottom of the
// screen. The child drags each onto its slot; a drop close enough snaps it in with a burst of
// light, any other glides back. After the sixth piece the level-complete celebration runs and the
// scene reloads itself with another picture.
//
// Params (both optional): `levelIndex`, the picture from 1 to kPictures (drawn at
// random when absent), and `isSecondRun`, set by the game's own reload, which greets the child
// with the new-level line instead of the intro.
#pragma once
#include "app/games/game_pieces.h"
#include "app/games/game_scene.h"
#include "engine/display.h"
#include "engine/input.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app::shapes {

class ShapeMatching : public GameScene {
public:
    using GameScene::GameScene;

    struct Piece {
        std::string shape;
        std::shared_ptr<engine::Group> view;   // at scale 0.75, in the board
        std::shared_ptr<engine::Image> shadow; // hidden once the piece is in place
        // The picture's cell under the shape's mask: the piece takes touches only where it shows.
        std::shared_ptr<engine::Image> picture;
        std::shared_ptr<engine::Image> bevel;
        std::shared_ptr<engine::Image> question; // hidden once the piece is in place
        std::shared_ptr<engine::Image> slot;     // the hole in the board it belongs in
        engine::Point slotPosition() const;
    };

    // [SECTION] For the tests and the players
    int levelIndex() const { return levelIndex_; }
    const std::shared_ptr<engine::Group>& board() const { return board_; }
    // In the picture's cell order.
    const std::vector<Piece>& pieces() const { return pieces_; }
    // The piece in play (rising, waiting or dragged); null once all six are in place.
    const Piece* currentPiece() const;
    int placed() const { return placed_; }
    bool levelDone() const { return levelDone_; }
    // Where the piece in play waits, its lower edge on the bottom of the screen.
    engine::Point restPosition() const;

private:
    void build(const engine::Json& params) override;
    void didShow() override;

    Piece makePiece(const std::string& shape, const engine::SheetPtr& cells, int cell, double pictureWidth);
    void followScreen() override;
    bool idleOver() const override { return !currentPiece(); }
    bool idleHeld() const override { return drag_.has_value(); }

    // The piece in play rises to its rest at the bottom, after the delay.
    void riseCurrentPiece(double delay = 500);
    void glideBack(const Piece& piece);
    void takeTouches(Piece& piece);
    void stopTakingTouches(Piece& piece);

    bool onPieceTouch(engine::TouchEvent& e);
    void drop(Piece& piece);
    void dropCorrect(Piece& piece);
    void dropWrong(Piece& piece);
    void burstOfLight(const Piece& piece);
    void pictureDone();

    void dolphinTouched();

    int levelIndex_ = 1;
    bool isSecondRun_ = false;
    std::shared_ptr<engine::Group> board_;
    std::vector<Piece> pieces_;
    std::vector<std::size_t> order_; // the order of play: indices into pieces_
    std::size_t current_ = 0;        // into order_
    int placed_ = 0;
    bool levelDone_ = false;

    std::optional<PieceDrag> drag_;
    Listener pieceTouch_;
    engine::TransitionHandle rise_{}, glideBack_{};
    double bottom_ = 0; // the visible screen's bottom edge the pieces keep to
};

} // namespace app::shapes
