// The minimap at the top of the block panel: the map from above, shrunk by a factor of 1 to 5.
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "Map_draw.h"
#include "Map_minimap.h"
#include "u_cmped.h"

namespace {

// Puts the minimap at the top left of its box, the picture's size divided by the factor.
void PlaceRadar(QLabel* radar, int32_t factor)
{
    // For example, a 256 by 256 picture at factor 2 gives a 128 by 128 label, and at factor 5
    // gives 51 by 51 by integer division; since the label scales its contents, the whole picture
    // shrinks to that size. Each side is kept at least one pixel.
    const QSize size = radar->pixmap().size();
    radar->move(0, 0);
    radar->setFixedSize(std::max(1, size.width() / factor), std::max(1, size.height() / factor));
}

// A press of any button on the minimap image: the point in the image's own pixels.
class TRadarFilter final : public QObject {
public:
    explicit TRadarFilter(Twnd_cmped& w) : QObject(&w), w_(w) {}

protected:
    // Consumes the press, so the label never sees it; every other event, and every event for
    // another object, passes on.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The type first: the window may be half destroyed when its children hide.
        if (event->type() != QEvent::MouseButtonPress || watched != w_.radar) return false;
        const auto& press = static_cast<const QMouseEvent&>(*event);
        const QPoint at = press.position().toPoint();
        // Any button other than left or right, such as a side button, counts as the middle one.
        const int32_t button = press.button() == Qt::LeftButton    ? ButtonLeft
                               : press.button() == Qt::RightButton ? ButtonRight
                                                                   : ButtonMiddle;
        w_.radarMouseDown(button, press.modifiers().testFlag(Qt::ShiftModifier), at.x(), at.y());
        return true;
    }

private:
    Twnd_cmped& w_;
};

}  // namespace

void Twnd_cmped::CreateMinimap()
{
    auto* box = new QWidget(EditBar);
    box->setObjectName(QStringLiteral("minimap"));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(2, 2, 2, 2);
    radarBox = new QScrollArea(box);
    // The 177 pixel box shows only part of the label when the label is larger, and scrolls; with
    // widgetResizable off, the box keeps the size PlaceRadar gives the label instead of stretching
    // it.
    radarBox->setFixedSize(177, 177);
    radarBox->setStyleSheet(QStringLiteral("QScrollArea { background: black; } QScrollArea > QWidget > QWidget { background: black; }"));
    radarBox->setWidgetResizable(false);
    radar = new QLabel;
    radar->setObjectName(QStringLiteral("radar"));
    // The picture is drawn at the label's size, which is how PlaceRadar's resize shrinks it.
    radar->setScaledContents(true);
    radar->setFixedSize(256, 256);
    // The filter is parented to the window, which deletes it.
    radar->installEventFilter(new TRadarFilter(*this));
    radarBox->setWidget(radar);
    v->addWidget(radarBox, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    auto* redraw = new QPushButton(QStringLiteral("Redraw"), box);
    redraw->setObjectName(QStringLiteral("redrawMinimapbutton"));
    redrawMinimapbutton = redraw;
    auto* closer = new QToolButton(box);
    closer->setObjectName(QStringLiteral("BitBtn3"));
    closer->setText(QStringLiteral("+"));
    closer->setToolTip(QStringLiteral("Larger minimap"));
    BitBtn3 = closer;
    auto* farther = new QToolButton(box);
    farther->setObjectName(QStringLiteral("BitBtn4"));
    farther->setText(QStringLiteral("\u2212"));
    farther->setToolTip(QStringLiteral("Smaller minimap"));
    BitBtn4 = farther;
    row->addWidget(redraw);
    row->addWidget(closer);
    row->addWidget(farther);
    v->addLayout(row);
    // Index 0 puts the minimap above everything else in the block panel.
    EditBarLayout->insertWidget(0, box, 0, Qt::AlignTop);

    connect(redraw, &QPushButton::clicked, this, &Twnd_cmped::redrawMinimap);
    connect(closer, &QToolButton::clicked, this, &Twnd_cmped::BitBtn3Click);
    connect(farther, &QToolButton::clicked, this, &Twnd_cmped::BitBtn4Click);
}

void Twnd_cmped::redrawMinimap()
{
    if (radar == nullptr) return;
    const TMapGLTexturePack* pack = MapGLTextures(Map);
    TImage32 image;
    // With no texture pack for the map, the minimap is drawn with default alpha flags.
    RasteriseMinimap(Map, pack ? TTileAlphaFlags(pack->AlphaFlags) : TTileAlphaFlags(), image);
    radar->setPixmap(QPixmap::fromImage(ImageToQImage(image)));
    PlaceRadar(radar, RadarFactor);
}

void Twnd_cmped::BitBtn3Click()
{
    // The + button steps the factor down by one, which enlarges the picture; the minus button
    // steps it up.
    RadarFactor = StepMinimapFactor(RadarFactor, -1);
    PlaceRadar(radar, RadarFactor);
}

void Twnd_cmped::BitBtn4Click()
{
    RadarFactor = StepMinimapFactor(RadarFactor, 1);
    PlaceRadar(radar, RadarFactor);
}
