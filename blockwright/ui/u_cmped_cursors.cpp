// The view's cursors: our own images in the program's resources, registered by number.
#include <QCursor>
#include <QPixmap>

#include <map>

#include "u_cmped.h"

namespace {

// The registered cursors by number.
std::map<int32_t, QCursor>& ScreenCursors()
{
    static std::map<int32_t, QCursor> cursors;
    return cursors;
}

struct CursorImage {
    const char* name;
    int hotX, hotY;
};
// The images the resources hold, with the point of each that marks the mouse position.
constexpr CursorImage CursorImages[] = {
    {"PEN", 1, 30}, {"PICK", 1, 30}, {"ROTATE", 16, 16}, {"TINY", 16, 16}, {"MOVE", 16, 16},
};

// The cursor of a resource name; the arrow when the resources hold no such image.
QCursor LoadCursorResource(const char* name)
{
    for (const CursorImage& c : CursorImages) {
        if (qstrcmp(c.name, name) != 0) continue;
        const QPixmap image(QStringLiteral(":/cursors/") + QLatin1String(name));
        if (!image.isNull()) return QCursor(image, c.hotX, c.hotY);
    }
    return QCursor(Qt::ArrowCursor);
}

}  // namespace

// Outside any namespace, as the resource initialiser's declaration must be.
static void InitCursorResources()
{
    Q_INIT_RESOURCE(blockwright_cursors);  // the resources live in a static library
}

void Twnd_cmped::RegisterCursors()
{
    InitCursorResources();
    struct Registration {
        int32_t number;
        const char* name;
    };
    // "DRAW" has no image, so cursor 3 is the arrow.
    constexpr Registration order[] = {
        {CursorDraw, "DRAW"}, {CursorPen, "PEN"}, {CursorPick, "PICK"}, {CursorRotate, "ROTATE"}, {CursorTiny, "TINY"},
    };
    for (const Registration& r : order) ScreenCursors()[r.number] = LoadCursorResource(r.name);
}

QCursor Twnd_cmped::EditorCursor(int32_t number)
{
    const auto it = ScreenCursors().find(number);
    return it == ScreenCursors().end() ? QCursor(Qt::ArrowCursor) : it->second;
}
