// The main window's status bar and its frame-rate panel.
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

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
    struct Panel {
        const char16_t* text;
        int width;
    };
    static constexpr Panel panels[8] = {{u"Camera", 150},           {u"selstart", 50},       {u"selend", 50},
                                        {u"00 FPS", 50},            {u"Clipboard: empty", 100}, {u"precise coords", 150},
                                        {u"", 150},                 {u"", 50}};
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("editor_status_bar"));
    bar->setSizeGripEnabled(false);
    for (size_t i = 0; i < editor_status_bar.size(); ++i) {
        auto* label = new QLabel(QString::fromUtf16(panels[i].text), bar);
        // A panel keeps its size whatever its text, so a new text never relayouts the window.
        label->setFixedSize(panels[i].width, label->sizeHint().height());
        label->setFrameShape(QFrame::StyledPanel);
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
