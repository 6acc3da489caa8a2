// SPDX-License-Identifier: GPL-3.0-or-later

#include "FrameSchedule.h"

#include "FramePresenter.h"
#include "FrameTimer.h"
#include "GifPlayer.h"

#include <QRect>

#include <algorithm>

namespace {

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
    m_clock->setWakeHandler([this] { wake(); });
    // A frame, a step or the count the player could not give at once: taken
    // as soon as it is ready.
    m_player->setReadyHandler([this] {
        QMetaObject::invokeMethod(this, &FrameSchedule::answered, Qt::QueuedConnection);
    });
}

FrameSchedule::~FrameSchedule()
{
    // Joins the decoding thread before the handler's target goes away.
    m_player.reset();
}

FrameSchedule::TimePoint FrameSchedule::followingDue(
    TimePoint due, TimePoint shownAt, TimePoint::duration delay)
{
    return (shownAt - due > delay ? shownAt : due) + delay;
}

vimbrel::GifDecoder::Status FrameSchedule::load(const std::string &path)
{
    unload();
    if (path.empty())
        return vimbrel::GifDecoder::Status::CannotOpen;
    // Each GIF starts playing at x1.
    m_paused = false;
    m_speed = 1.0;
    m_clockAnchor = m_animationAnchor = m_clock->now();
    const vimbrel::GifDecoder::Status status = m_player->load(path);
    m_path = path;
    m_toldCount = 0;
    // The first frame is on show from now (or from when it is decoded).
    m_held = false;
    m_due = m_animationAnchor + std::chrono::milliseconds(m_player->delayMs());
    updateHold();
    return status;
}

FrameSchedule::TimePoint FrameSchedule::animationTime(TimePoint now) const
{
    return m_animationAnchor
        + std::chrono::duration_cast<TimePoint::duration>((now - m_clockAnchor) * m_speed);
}

FrameSchedule::TimePoint FrameSchedule::clockTime(TimePoint animation) const
{
    return m_clockAnchor
        + std::chrono::duration_cast<TimePoint::duration>(
            (animation - m_animationAnchor) / m_speed);
}

void FrameSchedule::updateHold()
{
    if (!m_player->isLoaded())
        return;
    const bool held = !m_shown || m_paused;
    if (held == m_held)
        return;
    m_held = held;
    const TimePoint now = animationTime(m_clock->now());
    if (held)
        m_heldLeft = std::max(m_due - now, TimePoint::duration::zero());
    else
        m_due = now + m_heldLeft;
}

void FrameSchedule::present()
{
    m_presenter->present();
    m_ahead = false;
    emit frameShown();
}

bool FrameSchedule::hasEnded() const
{
    return m_player->isLoaded() && !m_player->isAnimating() && !m_player->stepsPending();
}

void FrameSchedule::setPaused(bool paused)
{
    if (!m_player->isLoaded())
        return;
    if (!paused && hasEnded()) {
        // Played out: again from the first frame, as if just chosen.
        const std::string path = m_path;
        const double speed = m_speed;
        load(path);
        // The view is cleared before anything of the new pass shows: its
        // first frame may be decoded already when the speed is set again.
        if (m_presenter)
            m_presenter->repaintAll();
        setSpeed(speed);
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
    // Stepping back is likely now: the player starts keeping marks.
    if (paused)
        m_player->keepMarks();
    m_paused = paused;
    m_clock->cancel();
    updateHold();
    wake();
    emit frameShown();
}

void FrameSchedule::step(int direction)
{
    if (!m_player->isLoaded())
        return;
    if (!m_paused)
        setPaused(true);
    m_player->requestStep(direction);
    takeSteps();
}

bool FrameSchedule::isStepping() const
{
    return m_player->isLoaded() && m_player->stepsPending();
}

void FrameSchedule::takeSteps()
{
    if (!m_presenter)
        return;
    vimbrel::GifRect changed;
    if (!m_player->takeSteps(&changed))
        return;
    showForItsWholeDelay(changed);
}

bool FrameSchedule::takeFirst()
{
    vimbrel::GifRect changed;
    if (!m_player->takeFirst(&changed))
        return false;
    if (changed.isEmpty())
        return true;
    showForItsWholeDelay(changed);
    return true;
}

// A frame stepped to, or the first one, stays its whole delay from the moment
// it is shown, however long it took to come.
void FrameSchedule::showForItsWholeDelay(const vimbrel::GifRect &changed)
{
    const auto delay = std::chrono::milliseconds(m_player->delayMs());
    m_heldLeft = delay;
    if (!m_held)
        m_due = animationTime(m_clock->now()) + delay;
    m_presenter->paintAhead(QRect(changed.x, changed.y, changed.width, changed.height));
    present();
}

void FrameSchedule::answered()
{
    wake();
    // The count, when it came with this answer.
    if (m_player->isLoaded() && m_toldCount == 0 && m_player->frameCount() > 0) {
        m_toldCount = m_player->frameCount();
        emit frameShown();
    }
}

void FrameSchedule::setSpeed(double speed)
{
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
    const int count = m_player->frameCount();
    if (count == 0)
        m_player->requestCount();
    else
        m_toldCount = count;
    return count;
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
        updateHold();
        wake();
        return;
    }
    m_clock->cancel();
    updateHold();
    // Shown whole when the view is shown again.
    m_ahead = false;
}

void FrameSchedule::wake()
{
    if (!m_presenter || !m_player->isLoaded())
        return;
    // Nothing goes on before the first frame, decoded aside after load.
    if (!takeFirst())
        return;
    // Steps come first: the animation goes on once they are all shown.
    takeSteps();
    if (m_held || m_player->stepsPending())
        return;
    const TimePoint now = animationTime(m_clock->now());
    // At most three turns: a frame shown at once pushes the next due time
    // past now.
    for (;;) {
        if (m_ahead) {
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
        const TimePoint due = m_due;
        if (now < due && !m_presenter->paintsAhead()) {
            m_clock->wakeAt(clockTime(due));
            return;
        }
        const TimePoint shownAt = std::max(due, now);
        vimbrel::GifRect changed;
        // Still being decoded: the ready handler wakes this again.
        if (!m_player->takeNext(&changed))
            return;
        m_due = followingDue(due, shownAt, std::chrono::milliseconds(m_player->delayMs()));
        m_presenter->paintAhead(QRect(changed.x, changed.y, changed.width, changed.height));
        m_ahead = true;
        m_aheadAt = shownAt;
    }
}
