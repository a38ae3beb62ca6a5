// The main window's status bar and its frame-rate panel.
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <string>

#include "sys_calc.h"
#include "sys_format.h"
#include "u_cmped.h"

namespace {

QString Q(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

}  // namespace

void Twnd_cmped::CreateStatusBar()
{
    // Each panel is as wide as its designed width or as the widest text it shows at the window's font,
    // whichever is more.
    struct Panel {
        const char16_t* text;
        int width;
        std::u16string widest;
    };
    const Panel panels[8] = {
        {u"Camera", 150, FormatW(u"Camera: %f %f %f", -255.5f, -255.5f, -100.0f)},
        {u"selstart", 50, u"255 255 8"},
        {u"selend", 50, u"255 255 8"},
        {u"00 FPS", 50, u"0000 FPS"},
        {u"Clipboard: empty", 100, FormatW(u"clipb. size: %s", bytestostr(999990))},
        {u"precise coords", 150, vectortostr(Vector{-255.5f, -255.5f, -8.5f})},
        {u"", 150, u""},
        {u"", 50, u""}};
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("editor_status_bar"));
    bar->setSizeGripEnabled(false);
    for (size_t i = 0; i < editor_status_bar.size(); ++i) {
        auto* label = new QLabel(QString::fromUtf16(panels[i].text), bar);
        label->setFrameShape(QFrame::StyledPanel);
        const QFontMetrics metrics = label->fontMetrics();
        const int frame = 2 * label->frameWidth() + 2 * label->margin() + 8;
        const int text = std::max(metrics.horizontalAdvance(label->text()),
                                  metrics.horizontalAdvance(QString::fromStdU16String(panels[i].widest)));
        // A panel keeps its size whatever its text, so a new text never relayouts the window.
        label->setFixedSize(std::max(panels[i].width, text + frame), label->sizeHint().height());
        bar->addWidget(label);
        editor_status_bar[i] = label;
    }

    FPSTimer = new QTimer(this);
    FPSTimer->setInterval(1000);
    connect(FPSTimer, &QTimer::timeout, this, &Twnd_cmped::FPSTimerTimer);
    FPSTimer->start();
}

void Twnd_cmped::FPSTimerTimer()
{
    editor_status_bar[3]->setText(Q(FormatW(u"%d FPS", Editor.FrameCount)));
    Editor.FrameCount = 0;
    RefreshStatusCacheProbe();
}

void Twnd_cmped::RefreshStatusCacheProbe()
{
    cacheProbe_.Refresh();
}

void Twnd_cmped::updatestatusbar()
{
    const TMapViewState& v = Editor.View;
    const TStatusBarTexts t =
        StatusBarTexts(Editor, BlockClipboardBytes(), cacheProbe_.Names(Map, v.SelStartX, v.SelStartY));
    editor_status_bar[0]->setText(Q(t.Camera));
    editor_status_bar[1]->setText(Q(t.SelStart));
    editor_status_bar[2]->setText(Q(t.SelEnd));
    if (t.Clipboard) editor_status_bar[4]->setText(Q(*t.Clipboard));
    editor_status_bar[5]->setText(Q(t.MouseWorld));
    // Panel 6 is as wide as its text: resized only when the text changes.
    const QString cache = Q(t.CacheFiles);
    if (cache != cacheText_ || editor_status_bar[6]->text() != cache) {
        cacheText_ = cache;
        QLabel* panel = editor_status_bar[6];
        panel->setText(cache);
        panel->setFixedWidth(panel->fontMetrics().horizontalAdvance(cache) + 10);
    }
}
