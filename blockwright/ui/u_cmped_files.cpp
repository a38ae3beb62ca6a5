// Opening the map named at start-up, and writing it back when the window closes.
#include <QMenu>

#include <exception>

#include "Application.h"
#include "sys_format.h"
#include "u_anim.h"
#include "u_cmped.h"
#include "u_cmped_view.h"

bool Twnd_cmped::loadmap(const std::u16string& name)
{
    if (!viewReady_) {
        // The texture pack needs the view's context: open it as soon as the view has one.
        pendingMap_ = name;
        return false;
    }
    Panel1->makeCurrent();  // the texture pack goes up into the view's context
    try {
        // The map is replaced only when the whole file was read; otherwise it stays as it was.
        Map.LoadFromFile(name, Editor.View);
    } catch (const std::exception& e) {
        TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
        return false;
    }
    MapModified = false;
    Map1->setEnabled(true);
    if (wnd_animeditor != nullptr && wnd_animeditor->isVisible()) wnd_animeditor->RefreshFromMap();
    AppIdle();
    return true;
}

bool Twnd_cmped::SaveOpenMap()
{
    try {
        Map.SaveToFile(Map.FileName, Editor.View);
    } catch (const std::exception& e) {
        TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
        return false;
    }
    MapModified = false;
    return true;
}
