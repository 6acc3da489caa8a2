// SPDX-License-Identifier: GPL-3.0-or-later

#include "FrameSchedule.h"

#include "FramePresenter.h"
#include "FrameTimer.h"
#include "GifPlayer.h"

#include <QRect>

#include <algorithm>

namespace {

// The clock used outside tests: the steady clock for time and a FrameTimer for wake-ups, whose
// timeout runs the wake handler the schedule installs.
class TimerClock : public FrameClock
{
public:
    TimerClock()
    {
        QObject::connect(&m_timer, &FrameTimer::timeout, [this] { wake(); });
    }

    TimePoint now() const override { return std::chrono::steady_clock::now(); }
    void wakeAt(TimePoint due) override { m_timer.start(due); }
    void cancel() override { m_timer.stop(); }

private:
    FrameTimer m_timer;
};

} // namespace

FrameSchedule::FrameSchedule(QObject *parent)
    : FrameSchedule(std::make_unique<TimerClock>(), parent)
{
}

FrameSchedule::FrameSchedule(std::unique_ptr<FrameClock> clock, QObject *parent)
    : QObject(parent)
    , m_clock(std::move(clock))
    , m_player(std::make_unique<vimbrel::GifPlayer>())
{
    // Every clock wake-up lands in wake(), which shows what is due and asks for the next one.
    m_clock->setWakeHandler([this] { wake(); });
    // A frame decoded after its due time: show it as soon as it is ready.
    m_player->setReadyHandler(
        [this] { QMetaObject::invokeMethod(this, &FrameSchedule::wake, Qt::QueuedConnection); });
}

FrameSchedule::~FrameSchedule()
{
    // Joins the decoding thread before the handler's target goes away.
    m_player.reset();
}

vimbrel::GifDecoder::Status FrameSchedule::load(const std::string &path)
{
    // Unloading first cancels any pending wake-up and drops a frame painted ahead, so nothing from
    // the previous GIF is shown; an empty path leaves the schedule unloaded and m_path as it was.
    unload();
    if (path.empty())
        return vimbrel::GifDecoder::Status::CannotOpen;
    // Each GIF starts playing at x1.
    m_paused = false;
    m_speed = 1.0;
    // Both anchors start at the same instant, so the animation's time equals the clock's at load.
    m_clockAnchor = m_animationAnchor = m_clock->now();
    const vimbrel::GifDecoder::Status status = m_player->load(path, m_animationAnchor);
    m_path = path;
    // A view not shown yet, or hidden, starts with the player paused.
    updatePlayerPause();
    return status;
}

// Example: both anchors at t0, speed 2; 100 ms of clock later the animation is at t0 + 200 ms.
FrameSchedule::TimePoint FrameSchedule::animationTime(TimePoint now) const
{
    return m_animationAnchor
        + std::chrono::duration_cast<TimePoint::duration>((now - m_clockAnchor) * m_speed);
}

// The inverse, used to turn due times into clock wake-ups: at speed 2 a frame due 200 ms into the
// animation wakes the clock 100 ms after its anchor.
FrameSchedule::TimePoint FrameSchedule::clockTime(TimePoint animation) const
{
    return m_clockAnchor
        + std::chrono::duration_cast<TimePoint::duration>(
            (animation - m_animationAnchor) / m_speed);
}

void FrameSchedule::updatePlayerPause()
{
    if (!m_player->isLoaded())
        return;
    const TimePoint now = animationTime(m_clock->now());
    if (!m_shown || m_paused)
        m_player->pause(now);
    else
        m_player->resume(now);
}

void FrameSchedule::present()
{
    m_presenter->present();
    m_ahead = false;
    emit frameShown();
}

bool FrameSchedule::hasEnded() const
{
    return m_player->isLoaded() && !m_player->isAnimating();
}

void FrameSchedule::setPaused(bool paused)
{
    if (!m_player->isLoaded())
        return;
    // load() resets the speed to x1 and takes its path by reference while overwriting m_path, so
    // both are copied first and the speed is restored afterwards.
    if (!paused && hasEnded()) {
        // Played out: again from the first frame, as if just chosen.
        const std::string path = m_path;
        const double speed = m_speed;
        load(path);
        setSpeed(speed);
        if (m_presenter)
            m_presenter->repaintAll();
        wake();
        emit frameShown();
        return;
    }
    if (paused == m_paused)
        return;
    // The frame painted ahead becomes the one on show: what the user sees is
    // what the pause holds.
    if (paused && m_ahead && m_presenter)
        present();
    m_paused = paused;
    m_clock->cancel();
    updatePlayerPause();
    wake();
    emit frameShown();
}

void FrameSchedule::step(int direction)
{
    if (!m_player->isLoaded())
        return;
    // Pausing first leaves the player paused, so wake() cannot advance past the stepped frame.
    if (!m_paused)
        setPaused(true);
    const TimePoint now = animationTime(m_clock->now());
    vimbrel::GifRect changed;
    const bool moved
        = direction > 0 ? m_player->stepForward(now, &changed) : m_player->stepBack(now, &changed);
    if (!moved || !m_presenter)
        return;
    // A step is sent at once, whether or not the presenter paints ahead.
    m_presenter->paintAhead(QRect(changed.x, changed.y, changed.width, changed.height));
    present();
}

void FrameSchedule::setSpeed(double speed)
{
    // Re-anchoring keeps the animation's time continuous: at x1, 300 ms after both anchors met at
    // t0, setting x2 puts the animation anchor at t0 + 300 ms, and 100 ms later the animation
    // reads t0 + 500 ms.
    const TimePoint now = m_clock->now();
    m_animationAnchor = animationTime(now);
    m_clockAnchor = now;
    m_speed = speed;
    m_clock->cancel();
    wake();
    emit frameShown();
}

int FrameSchedule::frameCount()
{
    return m_player->frameCount();
}

void FrameSchedule::unload()
{
    m_clock->cancel();
    m_ahead = false;
    m_player->unload();
}

void FrameSchedule::prepare(const std::vector<std::string> &paths)
{
    m_player->prepare(paths);
}

void FrameSchedule::setPresenter(FramePresenter *presenter)
{
    m_presenter = presenter;
    // Whatever was painted ahead is shown whole by the new presenter.
    m_ahead = false;
    m_clock->cancel();
    if (!presenter)
        return;
    presenter->repaintAll();
    wake();
}

void FrameSchedule::setShown(bool shown)
{
    if (shown == m_shown)
        return;
    m_shown = shown;
    if (!m_player->isLoaded())
        return;
    if (shown) {
        updatePlayerPause();
        wake();
        return;
    }
    m_clock->cancel();
    updatePlayerPause();
    // Shown whole when the view is shown again.
    m_ahead = false;
}

void FrameSchedule::wake()
{
    // The player is paused both by the user's pause and while the view is hidden, so neither case
    // schedules anything.
    if (!m_presenter || !m_player->isLoaded() || m_player->isPaused())
        return;
    const TimePoint now = animationTime(m_clock->now());
    // At most three turns: a frame shown at once pushes the next due time
    // past now.
    for (;;) {
        if (m_ahead) {
            // A frame painted ahead waits for its own time; the wake-up is set in clock time.
            if (now < m_aheadAt) {
                m_clock->wakeAt(clockTime(m_aheadAt));
                return;
            }
            present();
        }
        if (!m_player->isAnimating()) {
            m_clock->cancel();
            return;
        }
        const TimePoint due = m_player->nextDue();
        // A presenter that paints ahead is handed the next frame now, even when it is due later;
        // any other presenter waits for the due time.
        if (now < due && !m_presenter->paintsAhead()) {
            m_clock->wakeAt(clockTime(due));
            return;
        }
        // A late frame is shown at now, which restarts the schedule from now instead of catching
        // up on missed frames.
        const TimePoint shownAt = std::max(due, now);
        vimbrel::GifRect changed;
        // Still being decoded: the ready handler wakes this again.
        if (!m_player->advance(shownAt, &changed))
            return;
        m_presenter->paintAhead(QRect(changed.x, changed.y, changed.width, changed.height));
        // On the next turn a frame due later waits via the branch above; a frame due now is sent
        // at once.
        m_ahead = true;
        m_aheadAt = shownAt;
    }
}
