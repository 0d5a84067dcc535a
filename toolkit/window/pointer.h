// Pointer events judged by where the pointer is when they happen, wherever a press began.
#pragma once

class QWidget;

namespace tk {

// Qt hands every move and the release to the widget where a press began; a follower is told
// instead where the pointer is over the whole window, whatever widget holds the press.
class PointerFollower {
public:
    PointerFollower(const PointerFollower&) = delete;
    PointerFollower& operator=(const PointerFollower&) = delete;

    // The pointer moved or a button went down; over: the pointer is over the widget.
    virtual void pointer_moved(bool over, bool left_held) = 0;
    // The left button came up with the pointer over the widget or elsewhere.
    virtual void left_released(bool over) = 0;

protected:
    explicit PointerFollower(const QWidget& widget);
    virtual ~PointerFollower();

private:
    friend class PointerRouter;
    const QWidget& widget_;
};

// Starts routing the pointer events of the loaded window: followers learn where the pointer
// is, and a right release raises the right-release event of the control under the pointer.
// Only the first call does anything.
void route_pointer_events();

} // namespace tk
