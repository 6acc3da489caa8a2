// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

class QRect;

// A way for the player's frames to reach the screen (see FrameSchedule, which
// decides when). Areas are in the image's pixels; every presenter paints from
// the player's frame as it stands when called.
class FramePresenter
{
public:
    virtual ~FramePresenter() = default;

    // True when a paint goes to a store of its own and only reaches the
    // screen at present(): the schedule then hands it the next frame as soon
    // as the last one is sent. False when whatever is painted may show at
    // once: the schedule waits for the due time before changing the frame.
    virtual bool paintsAhead() const = 0;
    // The frame changed in `area` (empty: nothing to paint).
    virtual void paintAhead(const QRect &area) = 0;
    // Shows what was painted since the last present().
    virtual void present() = 0;
    // Paints the whole frame of the moment and shows it: a new image, a new
    // place, or this presenter taking over from another.
    virtual void repaintAll() = 0;
};
