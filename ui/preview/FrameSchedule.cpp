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
    unload();
    if (path.empty())
        return vimbrel::GifDecoder::Status::CannotOpen;
    const TimePoint now = m_clock->now();
    const vimbrel::GifDecoder::Status status = m_player->load(path, now);
    if (status == vimbrel::GifDecoder::Status::Ok && !m_shown)
        m_player->pause(now);
    return status;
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
    const TimePoint now = m_clock->now();
    if (shown) {
        m_player->resume(now);
        wake();
        return;
    }
    m_clock->cancel();
    m_player->pause(now);
    // Shown whole when the view is shown again.
    m_ahead = false;
}

void FrameSchedule::wake()
{
    if (!m_presenter || !m_player->isLoaded() || m_player->isPaused())
        return;
    const TimePoint now = m_clock->now();
    // At most three turns: a frame shown at once pushes the next due time
    // past now.
    for (;;) {
        if (m_ahead) {
            if (now < m_aheadAt) {
                m_clock->wakeAt(m_aheadAt);
                return;
            }
            m_presenter->present();
            m_ahead = false;
        }
        if (!m_player->isAnimating()) {
            m_clock->cancel();
            return;
        }
        const TimePoint due = m_player->nextDue();
        if (now < due && !m_presenter->paintsAhead()) {
            m_clock->wakeAt(due);
            return;
        }
        const TimePoint shownAt = std::max(due, now);
        vimbrel::GifRect changed;
        // Still being decoded: the ready handler wakes this again.
        if (!m_player->advance(shownAt, &changed))
            return;
        m_presenter->paintAhead(QRect(changed.x, changed.y, changed.width, changed.height));
        m_ahead = true;
        m_aheadAt = shownAt;
    }
}
