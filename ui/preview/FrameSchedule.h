// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "GifDecoder.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class FramePresenter;

namespace vimbrel {
class GifPlayer;
}

// The time the schedule runs on and its wake-ups: the steady clock and a
// FrameTimer in the program, a clock moved by hand in tests.
class FrameClock
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~FrameClock() = default;
    virtual TimePoint now() const = 0;
    // Calls the wake handler once at `due` (at once when it is past), in
    // place of any wake-up asked for before.
    virtual void wakeAt(TimePoint due) = 0;
    virtual void cancel() = 0;

    void setWakeHandler(std::function<void()> handler) { m_handler = std::move(handler); }

protected:
    void wake()
    {
        if (m_handler)
            m_handler();
    }

private:
    std::function<void()> m_handler;
};

// When each frame of the preview reaches the screen: the one place that owns
// the player and its clock, and decides for every way of showing frames.
//
// The timing rule. Frame n+1 is due at frame n's due time plus n's delay. It
// is shown at the later of its due time and now, and the player advances to
// it at that same time: a frame late by more than its delay (a stalled or
// stopped process, a slow decode) starts the schedule again from now, so a
// stall is followed by one frame, never by a burst of the frames it missed.
// A presenter that paints ahead is handed the frame as soon as the previous
// one is sent, and sends it at that time; one that shows as it paints is
// handed it at that time.
//
// The player runs on the animation's own time, which goes at the chosen
// speed: at x2 it passes twice as fast as the clock, so every delay (short
// ones already raised to the browsers' value by the decoder) takes half as
// long, and the rule above holds in that time.
//
// Threads:
// - the GUI thread runs this schedule, the presenters and the clock, and is
//   the only one to read or move the player;
// - the player's decoding thread composes the frame after the one shown, and
//   wakes this schedule (a queued call) when a frame it found late is ready;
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
    // Frames in a pass (the file is counted once when no pass ended yet).
    int frameCount();

    // Loads the GIF with its first frame on the player's pixels, due now; an
    // empty path unloads. Nothing is painted: the presenter is told by
    // setPresenter().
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
    // One frame forward (+1) or back (-1), pausing first.
    void step(int direction);
    double speed() const { return m_speed; }
    void setSpeed(double speed);

    // The clock's wake-up: shows what is due, and asks for the next wake-up.
    void wake();

signals:
    // Another frame is on show (sent to the screen), or the pause or the
    // speed changed.
    void frameShown();

private:
    // The animation's time at the clock's `now`, and back.
    TimePoint animationTime(TimePoint now) const;
    TimePoint clockTime(TimePoint animation) const;
    void updatePlayerPause();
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
    // A frame the presenter painted ahead, to be sent at m_aheadAt
    // (animation time).
    bool m_ahead = false;
    TimePoint m_aheadAt;
};
