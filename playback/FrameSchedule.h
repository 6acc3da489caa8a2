// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "FrameClock.h"
#include "GifDecoder.h"

#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class FramePresenter;

namespace vimbrel {
class GifPlayer;
}

// When each frame of the preview reaches the screen: the one place that owns
// the time (the player has no clock of its own), and decides for every way of
// showing frames.
//
// The timing rule, computed in one place (followingDue()): frame n+1 is
// due at frame n's due time plus n's delay. It is shown at the later of its
// due time and now; a frame shown later than its due time by more than its
// own delay (a stalled or stopped process, a slow decode) starts the schedule
// again from when it was shown, so a stall is followed by one frame, never
// by a burst of the frames it missed. A presenter that paints ahead is handed
// the frame as soon as the previous one is sent, and sends it at that time;
// one that shows as it paints is handed it at that time. While the player is
// held (paused, or not shown), the time left to the frame on show is kept;
// after a step the frame shown stays its whole delay.
//
// The schedule runs on the animation's own time, which goes at the chosen
// speed: at x2 it passes twice as fast as the clock, so every delay (short
// ones already raised to the browsers' value by the decoder) takes half as
// long, and the rule above holds in that time.
//
// Threads:
// - the GUI thread runs this schedule, the presenters and the clock, and is
//   the only one to ask the player for anything; past the GIF's header, read
//   at load, it never reads the file nor decodes: it asks and shows the
//   answer;
// - the player's decoding thread owns the file: it decodes the first frame,
//   composes the frame after the one shown, the steps forward and back, and counts the images, and
//   wakes this schedule (a queued call) when an answer is ready;
// - the preparer's thread opens the GIFs likely to be shown next, first
//   frames only.
//
// Buffers, for a W x H image (4 bytes a pixel):
// - the decoder's canvas: the frame ahead, being composed (decoding thread);
// - the player's frame: the frame on show or, with a presenter that paints
//   ahead, the one painted ahead of its due time; every presenter paints from
//   it (GifView wraps it in a QImage, without a copy);
// - inside the decoder, the area kept for "restore to previous" and, while a
//   pass fits its budget, the loop cache (indices of a whole pass); the
//   preparer's decoders, within its own budget;
// - the shared store: the window's Qt backing store, which StorePresenter
//   paints the view into (every system);
// - on X11 at scale 1, the FrameSurface's own store, and the parent's pixels
//   under the view (the underlay) it paints under transparent pixels.
class FrameSchedule : public QObject
{
    Q_OBJECT

public:
    using TimePoint = FrameClock::TimePoint;

    // On the steady clock, woken by a FrameTimer.
    explicit FrameSchedule(QObject *parent = nullptr);
    explicit FrameSchedule(std::unique_ptr<FrameClock> clock, QObject *parent = nullptr);
    ~FrameSchedule() override;

    const vimbrel::GifPlayer &player() const { return *m_player; }
    // Frames in a pass, 0 until known: the player is then asked to count,
    // and frameShown() follows the answer.
    int frameCount();

    // Loads the GIF, whose first frame is shown once decoded (or at once,
    // prepared ahead), for its whole delay; an empty path unloads. Nothing is painted: the
    // presenter is told by setPresenter().
    vimbrel::GifDecoder::Status load(const std::string &path);
    void unload();
    // GIFs likely to be shown next: their first frames are made ready aside.
    void prepare(const std::vector<std::string> &paths);

    // From now on frames reach the screen through `presenter`, which first
    // paints the whole frame of the moment. Null holds the frames back (the
    // clock goes on) until a presenter is given.
    void setPresenter(FramePresenter *presenter);
    FramePresenter *presenter() const { return m_presenter; }
    // Nobody looks at a view that is not shown: the player's clock stops.
    void setShown(bool shown);

    // The user's pause holds the frame on show; playing again goes on from
    // it, or from the first frame once the last pass is over.
    bool isPaused() const { return m_paused; }
    void setPaused(bool paused);
    // The animation played all its passes and stays on its last frame.
    bool hasEnded() const;
    // One frame forward (+1) or back (-1), pausing first. The frame is shown
    // once the player composed it; keys pressed meanwhile are queued.
    void step(int direction);
    // Steps asked for and not on show yet.
    bool isStepping() const;
    double speed() const { return m_speed; }
    void setSpeed(double speed);

    // The clock's wake-up: shows what is due, and asks for the next wake-up.
    void wake();

signals:
    // Another frame is on show (sent to the screen), the pause or the speed
    // changed, or the count became known.
    void frameShown();

private:
    // The timing rule: when the frame after one due at `due`, shown at
    // `shownAt` and staying `delay`, is due.
    static TimePoint followingDue(TimePoint due, TimePoint shownAt, TimePoint::duration delay);
    // The animation's time at the clock's `now`, and back.
    TimePoint animationTime(TimePoint now) const;
    TimePoint clockTime(TimePoint animation) const;
    // Holds the animation's time while paused or not shown, and lets it run on.
    void updateHold();
    // False while the first frame is decoded.
    bool takeFirst();
    void showForItsWholeDelay(const vimbrel::GifRect &changed);
    void takeSteps();
    void answered();
    void present();

    std::unique_ptr<FrameClock> m_clock;
    std::unique_ptr<vimbrel::GifPlayer> m_player;
    FramePresenter *m_presenter = nullptr;
    std::string m_path;
    bool m_shown = false;
    bool m_paused = false;
    double m_speed = 1.0;
    // Where the animation's time and the clock's last met: speed changes
    // move them together.
    TimePoint m_clockAnchor;
    TimePoint m_animationAnchor;
    // When the frame after the one on show is due (animation time); while
    // held, how long it still had to go.
    TimePoint m_due;
    bool m_held = false;
    TimePoint::duration m_heldLeft {};
    // A frame the presenter painted ahead, to be sent at m_aheadAt
    // (animation time).
    bool m_ahead = false;
    TimePoint m_aheadAt;
    int m_toldCount = 0;
};
