#pragma once

#include <QWidget>

// The animated-GIF view, a thin widget over the playback engine. It takes the
// size of the loaded image; the parent's background shows through transparent
// pixels. A file it cannot show is said so in its place ("GIF illisible").
class GifView : public QWidget
{
    Q_OBJECT

public:
    explicit GifView(QWidget *parent = nullptr);
    ~GifView() override;

    QString path() const;
    // Loads the GIF and starts the animation; an empty path shows nothing.
    void setPath(const QString &path);
    bool isReadable() const;

    // Size of the shown image (or of the unreadable notice), in twips.
    double widthTwips() const;
    double heightTwips() const;
    // Position inside the parent, in twips; fractional or negative values are
    // kept as given and painted at the nearest pixel.
    double leftTwips() const;
    double topTwips() const;
    void setLeftTwips(double left);
    void setTopTwips(double top);
};
