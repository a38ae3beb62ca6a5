// The main window's status bar and its frame-rate panel.
#include <QLabel>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <vector>

#include "Game_Map.h"
#include "sys_calc.h"
#include "sys_format.h"
#include "u_cmped.h"

namespace {

constexpr size_t CachePanel = 6;

QString Q(const std::u16string& s)
{
    return QString::fromStdU16String(s);
}

// The widest texts a panel shows in use: the extremes of its values on maps up to 9999 cells a side and
// a camera distance down to -9999; every digit is measured as the font's widest one.
std::array<std::vector<std::u16string>, 8> WidestStatusTexts()
{
    std::vector<std::u16string> clipboard{u"Clipboard: empty"};
    // bytestostr moves to the next unit above 1000 of the last: 1000.00 is each unit's widest value.
    for (int64_t n = 1000;; n *= 1000) {
        clipboard.push_back(FormatW(u"clipb. size: %s", bytestostr(n)));
        if (n > std::numeric_limits<int64_t>::max() / 1000) break;
    }
    clipboard.push_back(FormatW(u"clipb. size: %s", bytestostr(std::numeric_limits<int64_t>::max())));
    const float far = -9999.99f, farther = -9999.999f;  // at the decimals shown, without rounding up
    return {{{u"Camera", FormatW(u"Camera: %f %f %f", far, far, far)},
             {u"selstart", FormatW(u"%d %d %d", 9999, 9999, MaxMapLevel)},
             {u"selend", FormatW(u"%d %d %d", 9999, 9999, MaxMapLevel)},
             {u"00 FPS", u"9999 FPS"},
             clipboard,
             {u"precise coords", u"Out of world", vectortostr(Vector{farther, farther, farther})},
             {},
             {}}};
}

// Width of text with every digit drawn as the widest digit of the font.
int WidestAdvance(const QFontMetrics& metrics, const std::u16string& text)
{
    char16_t widest = u'0';
    for (char16_t d = u'1'; d <= u'9'; ++d)
        if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(QChar(widest))) widest = d;
    std::u16string digits = text;
    for (char16_t& c : digits)
        if (c >= u'0' && c <= u'9') c = widest;
    return metrics.horizontalAdvance(Q(digits));
}

// Room a panel needs besides its text.
int PanelFrame(const QLabel* label)
{
    return 2 * label->frameWidth() + 2 * label->margin() + 8;
}

// A panel is never narrower than its minimum, the room of the widest text it shows on maps up to 9999
// cells a side, and the window's minimum width holds every panel's minimum: what a real map shows is
// always whole. A wider text (from a damaged file) widens its panel where the window has room and is cut
// with an ellipsis where it has not, whole in the tooltip, rather than push the window past the screen.
class TStatusPanel : public QLabel {
public:
    using QLabel::QLabel;

    // tip: the tooltip to keep; none gives the whole text as the tooltip while it is cut.
    void Show(const QString& text, const QString& tip = {})
    {
        if (text == whole_ && tip == tip_) return;
        whole_ = text;
        tip_ = tip;
        const int was = sizeHint().width();
        need_ = fontMetrics().horizontalAdvance(text) + PanelFrame(this);
        if (sizeHint().width() != was) updateGeometry();
        Elide();
    }

    QSize sizeHint() const override { return {std::max(need_, minimumWidth()), QLabel::sizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        Elide();
    }

private:
    void Elide()
    {
        // A framed label without an indent of its own indents its text by half an "x".
        const int indent = this->indent() >= 0 ? this->indent()
                           : frameWidth() > 0   ? fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
                                                : 0;
        const int room = contentsRect().width() - 2 * margin() - indent;
        const QString shown = fontMetrics().elidedText(whole_, Qt::ElideRight, std::max(room, 0));
        setText(shown);
        setToolTip(!tip_.isEmpty() ? tip_ : shown != whole_ ? whole_ : QString());
    }

    QString whole_, tip_;
    int need_ = 0;
};

TStatusPanel* Panel(QLabel* label)
{
    return static_cast<TStatusPanel*>(label);
}

}  // namespace

void Twnd_cmped::CreateStatusBar()
{
    // Each panel's minimum is its designed width or the widest text it shows, whichever is more.
    const int designed[8] = {150, 50, 50, 50, 100, 150, 150, 50};
    const std::array<std::vector<std::u16string>, 8> widest = WidestStatusTexts();
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("editor_status_bar"));
    bar->setSizeGripEnabled(false);
    // A status bar's own policy ignores its width, so the window's minimum width would not hold the panels.
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (size_t i = 0; i < editor_status_bar.size(); ++i) {
        auto* panel = new TStatusPanel(QStringLiteral("Camera"), bar);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFixedHeight(panel->QLabel::sizeHint().height());  // a line of text, also while empty
        panel->clear();
        if (i == CachePanel) {
            // Any number of files: the panel takes the room the others leave, and keeps room for the
            // ellipsis that tells of files whose list its tooltip gives.
            panel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            panel->setMinimumWidth(panel->fontMetrics().horizontalAdvance(QChar(0x2026)) + PanelFrame(panel));
        } else {
            int text = 0;
            for (const std::u16string& t : widest[i]) text = std::max(text, WidestAdvance(panel->fontMetrics(), t));
            panel->setMinimumWidth(std::max(designed[i], text + PanelFrame(panel)));
            panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        }
        panel->Show(widest[i].empty() ? QString() : Q(widest[i].front()));
        bar->addWidget(panel, i == CachePanel ? 1 : 0);
        editor_status_bar[i] = panel;
    }

    FPSTimer = new QTimer(this);
    FPSTimer->setInterval(1000);
    connect(FPSTimer, &QTimer::timeout, this, &Twnd_cmped::FPSTimerTimer);
    FPSTimer->start();
}

void Twnd_cmped::SetStatusPanel(size_t panel, const QString& text)
{
    Panel(editor_status_bar[panel])->Show(text);
}

void Twnd_cmped::FPSTimerTimer()
{
    SetStatusPanel(3, Q(FormatW(u"%d FPS", Editor.FrameCount)));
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
    const std::vector<std::u16string>& cacheNames = cacheProbe_.Names(Map, v.SelStartX, v.SelStartY);
    const TStatusBarTexts t = StatusBarTexts(Editor, BlockClipboardBytes(), cacheNames);
    SetStatusPanel(0, Q(t.Camera));
    SetStatusPanel(1, Q(t.SelStart));
    SetStatusPanel(2, Q(t.SelEnd));
    if (t.Clipboard) SetStatusPanel(4, Q(*t.Clipboard));
    SetStatusPanel(5, Q(t.MouseWorld));
    QStringList files;
    for (const std::u16string& name : cacheNames) files << Q(name);
    Panel(editor_status_bar[CachePanel])->Show(Q(t.CacheFiles), files.join(QLatin1Char('\n')));
}
