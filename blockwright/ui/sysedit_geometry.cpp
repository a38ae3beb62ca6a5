// The settings window's page "Block Geometry data": the template list, the face memos, flags, the
// geometry and texture commands, the clipboard and OBJ exchange.
#include <QCheckBox>
#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <exception>
#include <filesystem>

#include "Application.h"
#include "sys_dialogs.h"
#include "sys_file.h"
#include "sys_format.h"
#include "sys_lines.h"
#include "sysedit.h"
#include "sysedit_models.h"
#include "sysedit_obj.h"
#include "sysedit_templates.h"
#include "u_cmped.h"
#include "u_cmped_progress.h"

// ---- the template list

void TTemplateListModel::SetTemplates(const std::vector<TBlockGeometryTemplate>* templates)
{
    // The model reset makes attached views drop their rows and current index. The row count is
    // cached here, so a vector that grows or shrinks later shows the old count until SetTemplates
    // runs again.
    beginResetModel();
    templates_ = templates;
    count_ = templates != nullptr ? int32_t(templates->size()) : 0;
    endResetModel();
}

// A flat list: only the top level has rows, and any valid parent has none.
int TTemplateListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count_;
}

QVariant TTemplateListModel::data(const QModelIndex& index, int role) const
{
    // Both the cached count and the vector's live size are checked. For example, with count_ 10
    // and the vector since shrunk to 8, row 9 yields an empty QVariant instead of reading past the
    // end.
    if (!index.isValid() || index.row() >= count_ || templates_ == nullptr || size_t(index.row()) >= templates_->size())
        return {};
    if (role != Qt::DisplayRole) return {};
    const std::u16string& name = (*templates_)[size_t(index.row())].Name;
    // An unnamed template shows its row number, so row 12 with an empty name reads "12".
    return name.empty() ? QString::number(index.row()) : QString::fromStdU16String(name);
}

void TTemplateListModel::NamesChanged()
{
    // Only the display role of the rows 0 to count_ - 1 is announced. With no rows nothing is
    // emitted, since index(-1) would not be a valid end.
    if (count_ > 0) emit dataChanged(index(0), index(count_ - 1), {Qt::DisplayRole});
}

namespace {

// The nine check boxes and their flag bits.
struct TFlagBox {
    // A pointer to member, so one table can reach the box of whichever window `this->*box` is
    // applied to.
    QCheckBox* Twnd_options::*box;
    int32_t bit;
};
// Every loop over the nine boxes goes through this table: clearing, showing, writing back, the
// toggled connections and the list of controls that are disabled without a template. A box added
// here joins all of them.
constexpr TFlagBox kFlagBoxes[] = {
    {&Twnd_options::cb_westai, FlagWestAI},           {&Twnd_options::cb_eastai, FlagEastAI},
    {&Twnd_options::cb_northai, FlagNorthAI},         {&Twnd_options::cb_southai, FlagSouthAI},
    {&Twnd_options::cb_undersprited, FlagLidUnderSprites}, {&Twnd_options::cb_westai1, FlagWestAIIdentical},
    {&Twnd_options::cb_eastai1, FlagEastAIIdentical}, {&Twnd_options::cb_northai1, FlagNorthAIIdentical},
    {&Twnd_options::cb_southai1, FlagSouthAIIdentical},
};

float Amount(const QLineEdit* edit)
{
    // Parsing is left to AmountFromText, so what an empty or unreadable edit yields is whatever
    // that function returns.
    return AmountFromText(edit->text().toStdU16String());
}

}  // namespace

void Twnd_options::CreateGeometryPage()
{
    // templateList_ and PageControl1 must exist before this runs: the list view takes the model,
    // and the finished page is added as a tab.
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    // Assigns the member through the reference and returns the edit, so it can be created, named
    // and added to a layout in one expression.
    const auto lineEdit = [&](QWidget* parent, QLineEdit*& e, const char* name, const QString& text) {
        e = new QLineEdit(text, parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaximumWidth(70);
        return e;
    };

    // The list of templates.
    auto* listColumn = new QVBoxLayout;
    listColumn->addWidget(new QLabel(QStringLiteral("List of availible geometry shapes"), page));
    box_blocktype = new QListView(page);
    box_blocktype->setObjectName(QStringLiteral("box_blocktype"));
    box_blocktype->setModel(templateList_);
    box_blocktype->setUniformItemSizes(true);
    box_blocktype->setMinimumWidth(150);
    listColumn->addWidget(box_blocktype, 1);
    row->addLayout(listColumn);
    // The selection model exists only once setModel has run, so this connection must come after
    // it. A template pick and a side pick both end in box_blocktypeClick.
    connect(box_blocktype->selectionModel(), &QItemSelectionModel::currentChanged, this, &Twnd_options::box_blocktypeClick);

    // The side and its face.
    auto* faceColumn = new QVBoxLayout;
    faceColumn->addWidget(new QLabel(QStringLiteral("Shape side"), page));
    tileside = new QListWidget(page);
    tileside->setObjectName(QStringLiteral("tileside"));
    for (std::u16string_view name : TileSideNames) tileside->addItem(QString::fromStdU16String(std::u16string(name)));
    // Five rows tall plus the frame and a small margin. This matches the five sides (rows 0 to 4)
    // that CurrentSide accepts.
    tileside->setMaximumHeight(tileside->sizeHintForRow(0) * 5 + 2 * tileside->frameWidth() + 4);
    faceColumn->addWidget(tileside);
    connect(tileside, &QListWidget::currentRowChanged, this, &Twnd_options::box_blocktypeClick);
    faceColumn->addWidget(new QLabel(QStringLiteral("Geometry vertexes"), page));
    facevertices = new QPlainTextEdit(page);
    facevertices->setObjectName(QStringLiteral("facevertices"));
    facevertices->setLineWrapMode(QPlainTextEdit::NoWrap);
    facevertices->setMinimumWidth(220);
    faceColumn->addWidget(facevertices, 1);
    faceColumn->addWidget(new QLabel(QStringLiteral("UV mapping"), page));
    facetexcoords = new QPlainTextEdit(page);
    facetexcoords->setObjectName(QStringLiteral("facetexcoords"));
    facetexcoords->setLineWrapMode(QPlainTextEdit::NoWrap);
    faceColumn->addWidget(facetexcoords, 1);
    row->addLayout(faceColumn, 1);
    // textChanged also fires on setPlainText. That is why the window's own writes raise
    // VerticesUpdating and TexCoordsUpdating before they touch the memos.
    connect(facevertices, &QPlainTextEdit::textChanged, this, &Twnd_options::faceverticesChange);
    connect(facetexcoords, &QPlainTextEdit::textChanged, this, &Twnd_options::facetexcoordsChange);

    // Name, quads, flags and the commands.
    auto* tools = new QVBoxLayout;
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(new QLabel(QStringLiteral("Block shape name:"), page));
    blocktextname = new QLineEdit(page);
    blocktextname->setObjectName(QStringLiteral("blocktextname"));
    nameRow->addWidget(blocktextname, 1);
    nameRow->addWidget(new QLabel(QStringLiteral("Quads:"), page));
    nameRow->addWidget(lineEdit(page, inp_quads, "inp_quads", QStringLiteral("1")));
    tools->addLayout(nameRow);
    // Each keystroke in the name runs cb_altlidClick, which writes the name and all nine flags
    // together.
    connect(blocktextname, &QLineEdit::textChanged, this, &Twnd_options::cb_altlidClick);
    // editingFinished fires on every Enter and focus loss, even when nothing was typed.
    // inp_quadsChange compares the text with quadsShown_ for that reason.
    connect(inp_quads, &QLineEdit::editingFinished, this, &Twnd_options::inp_quadsChange);

    // Lays four boxes out as a cross on a 3×3 grid: north at (0,1), west at (1,0), east at (1,2)
    // and south at (2,1). The suffix keeps the object names of the second set apart, for example
    // "cb_northai1".
    const auto compass = [&](const QString& caption, QCheckBox*& w, QCheckBox*& e, QCheckBox*& n, QCheckBox*& s,
                             const char* suffix) {
        auto* column = new QVBoxLayout;
        column->addWidget(new QLabel(caption, page));
        auto* grid = new QGridLayout;
        const auto box = [&](QCheckBox*& cb, const char* name, const char* text, int r, int c) {
            cb = new QCheckBox(QString::fromLatin1(text), page);
            cb->setObjectName(QString::fromLatin1(name) + QString::fromLatin1(suffix));
            grid->addWidget(cb, r, c);
        };
        box(n, "cb_northai", "North", 0, 1);
        box(w, "cb_westai", "West", 1, 0);
        box(e, "cb_eastai", "East", 1, 2);
        box(s, "cb_southai", "South", 2, 1);
        column->addLayout(grid);
        column->addStretch(1);
        return column;
    };
    auto* flags = new QHBoxLayout;
    flags->addLayout(compass(QStringLiteral("AI: Can pass from this block in directions:"), cb_westai, cb_eastai,
                             cb_northai, cb_southai, ""));
    flags->addSpacing(16);
    flags->addLayout(compass(QStringLiteral("AI: Can pass from this block,\nif neighbour block is identical:"),
                             cb_westai1, cb_eastai1, cb_northai1, cb_southai1, "1"));
    tools->addLayout(flags);
    cb_undersprited = new QCheckBox(QStringLiteral("Render Lid under sprites"), page);
    cb_undersprited->setObjectName(QStringLiteral("cb_undersprited"));
    tools->addWidget(cb_undersprited);
    // setChecked in ShowTheBlockFace emits toggled too, so cb_altlidClick must return while
    // TemplateUpdating is set.
    for (const TFlagBox& f : kFlagBoxes) connect(this->*f.box, &QCheckBox::toggled, this, &Twnd_options::cb_altlidClick);

    auto* commands = new QGridLayout;
    // The row counter. The post-increment on a row's last widget moves what follows down one row:
    // the three clipboard buttons sit on row 0 and the OBJ buttons on row 1.
    int line = 0;
    // columns is the span, so a button can cover two grid cells, as "Change Quad Vertex
    // orientation" does.
    const auto button = [&](const char* caption, const char* name, void (Twnd_options::*handler)(), int r, int c,
                            int columns = 1) {
        auto* b = new QPushButton(QString::fromLatin1(caption), page);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, handler);
        commands->addWidget(b, r, c, 1, columns);
        return b;
    };
    button("Copy Block", "BitBtn1", &Twnd_options::BitBtn1Click, line, 0);
    button("Copy Face", "BitBtn8", &Twnd_options::BitBtn8Click, line, 1);
    button("Paste Block/Face", "BitBtn5", &Twnd_options::BitBtn5Click, line++, 2);
    button("Export blender .obj", "btn_obj", &Twnd_options::btn_objClick, line, 0);
    button("Import blender .obj", "btn_ImportObj", &Twnd_options::btn_ImportObjClick, line, 1);
    button("Mark underslope rendering", "BitBtn3", &Twnd_options::BitBtn3Click, line++, 2);
    button("Move UV", "BitBtn14", &Twnd_options::BitBtn14Click, line, 0);
    commands->addWidget(lineEdit(page, inp_uvmovex, "inp_uvmovex", QStringLiteral("0.0")), line, 1);
    commands->addWidget(lineEdit(page, inp_uvmovey, "inp_uvmovey", QStringLiteral("0.0")), line++, 2);
    button("Rotate Shape", "BitBtn4", &Twnd_options::BitBtn4Click, line, 0);
    auto* centre = new QHBoxLayout;
    centre->addWidget(new QLabel(QStringLiteral("Center:"), page));
    centre->addWidget(lineEdit(page, Edit1, "Edit1", QStringLiteral("0.5")));
    centre->addWidget(lineEdit(page, Edit2, "Edit2", QStringLiteral("-0.5")));
    centre->addWidget(new QLabel(QStringLiteral("UV"), page));
    centre->addWidget(lineEdit(page, Edit3, "Edit3", QStringLiteral("90")));
    // The angle used by "Rotate Shape" and "Rotate UV" is whatever this edit holds, and the user
    // cannot edit it.
    Edit3->setReadOnly(true);
    commands->addLayout(centre, line++, 1, 1, 2);
    button("Rotate && Swap Faces around", "BitBtn6", &Twnd_options::BitBtn6Click, line, 0);
    button("Change Quad Vertex orientation", "BitBtn7", &Twnd_options::BitBtn7Click, line++, 1, 2);
    button("Trim shape", "BitBtn13", &Twnd_options::BitBtn13Click, line, 0);
    auto* trim = new QGridLayout;
    trim->addWidget(lineEdit(page, inp_trimnorth, "inp_trimnorth", QStringLiteral("0.5")), 0, 1);
    trim->addWidget(lineEdit(page, inp_trimwest, "inp_trimwest", QStringLiteral("0.5")), 1, 0);
    trim->addWidget(lineEdit(page, inp_trimeast, "inp_trimeast", QStringLiteral("0.5")), 1, 2);
    trim->addWidget(lineEdit(page, inp_trimsouth, "inp_trimsouth", QStringLiteral("0.5")), 2, 1);
    commands->addLayout(trim, line++, 1, 1, 2);
    button("Project UV from correct side", "BitBtn12", &Twnd_options::BitBtn12Click, line, 0);
    button("Project ALL UV", "BitBtn15", &Twnd_options::BitBtn15Click, line, 1);
    button("Rotate UV", "BitBtn9", &Twnd_options::BitBtn9Click, line++, 2);
    button("Mirror UV", "BitBtn10", &Twnd_options::BitBtn10Click, line, 0);
    button("Flip UV", "BitBtn11", &Twnd_options::BitBtn11Click, line++, 1);
    tools->addLayout(commands);
    tools->addStretch(1);
    // Everything that acts on the template shown; "Mark underslope rendering" acts on all of them.
    templateControls_ = {facevertices, facetexcoords, blocktextname, inp_quads};
    // The move, centre, angle and trim edits are not listed, so they stay enabled with no
    // template.
    for (const TFlagBox& f : kFlagBoxes) templateControls_.push_back(this->*f.box);
    // findChildren sees only buttons that already exist, so this must run after the last button is
    // created. BitBtn3 is left out because it needs only the map's templates.
    for (QPushButton* b : page->findChildren<QPushButton*>())
        if (b->objectName() != QLatin1String("BitBtn3")) templateControls_.push_back(b);
    // The page starts empty and disabled until a template is shown.
    ClearTemplatePage();
    row->addLayout(tools, 0);
    PageControl1->addTab(page, QStringLiteral("Block Geometry data"));
}

// ---- selection and display

int32_t Twnd_options::CurrentTemplate() const
{
    // The row is not checked against the vector's size. It is -1 without a current index or
    // without templates.
    const QModelIndex i = box_blocktype->selectionModel()->currentIndex();
    return i.isValid() && Templates() != nullptr ? i.row() : -1;
}

int32_t Twnd_options::CurrentSide() const
{
    // Any row outside 0 to 4, including -1 when there is no current row, gives -1. Callers then
    // choose side 0 themselves.
    const int r = tileside->currentRow();
    return r >= 0 && r < 5 ? r : -1;
}

void Twnd_options::SelectTemplate(int32_t index)
{
    // Blocking the selection model keeps currentChanged from re-entering box_blocktypeClick, so
    // callers show the face themselves. The view hears no signal either, so its viewport is
    // repainted explicitly.
    const QSignalBlocker quiet(box_blocktype->selectionModel());
    box_blocktype->setCurrentIndex(templateList_->index(index));
    box_blocktype->viewport()->update();
}

void Twnd_options::refreshblocklist()
{
    // The list is rebuilt at every showing and every map open: the template shown before stays the one
    // the commands act on, or none is, so that no command falls back to another template unseen.
    const QModelIndex before = box_blocktype->selectionModel()->currentIndex();
    // Read before SetTemplates, because the model reset clears the current index.
    const int32_t previous = before.isValid() ? before.row() : -1;
    templateList_->SetTemplates(Templates());
    const std::vector<TBlockGeometryTemplate>* templates = Templates();
    // For example, if row 5 was current and the new map has 3 templates, the page is cleared and
    // disabled rather than showing template 0.
    if (templates != nullptr && previous >= 0 && size_t(previous) < templates->size()) {
        SelectTemplate(previous);
        ShowTheBlockFace();
    } else {
        ClearTemplatePage();
    }
}

void Twnd_options::ClearTemplatePage()
{
    // With all three flags up, emptying the memos and unchecking the boxes writes nothing back
    // into a template.
    VerticesUpdating = TexCoordsUpdating = TemplateUpdating = true;
    facevertices->clear();
    facetexcoords->clear();
    blocktextname->clear();
    inp_quads->clear();
    // An empty quadsShown_ also means a later Enter in an emptied "Quads:" edit changes nothing.
    quadsShown_.clear();
    for (const TFlagBox& f : kFlagBoxes) (this->*f.box)->setChecked(false);
    VerticesUpdating = TexCoordsUpdating = TemplateUpdating = false;
    for (QWidget* control : templateControls_) control->setEnabled(false);
}

void Twnd_options::MapOpened()
{
    // Remembered mappings belong to the previous map's templates. Without forgetting them, vertex
    // lines typed for the new map could be matched against them.
    mappings_.Forget();
}

void Twnd_options::box_blocktypeClick()
{
    // A user pick starts from a clean state, so the flag writes in ShowTheBlockFace are guarded
    // only by its own setting.
    TemplateUpdating = false;
    ShowTheBlockFace();
}

void Twnd_options::ShowTheBlockFace()
{
    const std::vector<TBlockGeometryTemplate>* templates = Templates();
    // Without a map nothing is redrawn, and the page keeps its current contents.
    if (templates == nullptr) return;
    VerticesUpdating = TexCoordsUpdating = true;
    // With nothing current, template 0 is selected quietly. refreshblocklist avoids this fallback
    // by clearing the page instead of calling here.
    if (CurrentTemplate() < 0) SelectTemplate(0);
    // Side 0 becomes current with signals blocked, so currentRowChanged does not re-enter this
    // method.
    if (CurrentSide() < 0) {
        const QSignalBlocker quiet(tileside);
        tileside->setCurrentRow(0);
    }
    // Raised before the name and the boxes are set, because their textChanged and toggled signals
    // lead to cb_altlidClick.
    TemplateUpdating = true;
    const TBlockGeometryTemplate& t = (*templates)[size_t(CurrentTemplate())];
    cb_undersprited->setChecked(TemplateFlag(t, FlagLidUnderSprites));
    blocktextname->setText(QString::fromStdU16String(t.Name));
    for (const TFlagBox& f : kFlagBoxes) (this->*f.box)->setChecked(TemplateFlag(t, f.bit));
    const T3DFace& face = t.Faces[size_t(CurrentSide())];
    // Records the template as shown, so a later retyping of vertex lines can keep its texture
    // mapping.
    mappings_.Seen(CurrentTemplate(), t);
    // sameFace is false here, so the UV memo is always replaced. This happens before the vertex
    // memo is written.
    ShowFaceMapping(face, false);
    facevertices->setPlainText(QString::fromStdU16String(FacePositionsText(face)));
    VerticesUpdating = TexCoordsUpdating = false;
    TemplateUpdating = false;
    for (QWidget* control : templateControls_) control->setEnabled(true);
}

void Twnd_options::ShowFaceMapping(const T3DFace& face, bool sameFace)
{
    // The flags are saved and restored rather than cleared, because callers hold them in different
    // states. Called from ShowTheBlockFace, both stay up until that method lowers them itself.
    const bool texCoordsUpdating = TexCoordsUpdating, templateUpdating = TemplateUpdating;
    TexCoordsUpdating = TemplateUpdating = true;
    // Another face's text starts afresh, without the undo steps typed for the face before.
    const QString texCoords = QString::fromStdU16String(FaceTexCoordsText(face));
    // setPlainText clears the undo history and moves the cursor. For the face being edited, the
    // text is replaced only when it actually differs.
    if (!sameFace || facetexcoords->toPlainText() != texCoords) facetexcoords->setPlainText(texCoords);
    // Integer division: a face with 10 vertices shows "2". The shown text is remembered so an
    // unchanged Enter can be recognised.
    inp_quads->setText(QString::number(face.VertexCount() / 4));
    quadsShown_ = inp_quads->text();
    TexCoordsUpdating = texCoordsUpdating;
    TemplateUpdating = templateUpdating;
}

void Twnd_options::ChangeTemplate(const std::function<void(TBlockGeometryTemplate&, int32_t side)>& change,
                                  bool setsMapping)
{
    std::vector<TBlockGeometryTemplate>* templates = Templates();
    const int32_t index = CurrentTemplate();
    if (templates == nullptr || index < 0) return;
    const int32_t side = CurrentSide() < 0 ? 0 : CurrentSide();
    // The change runs on a copy. An exception thrown by change leaves the stored template
    // untouched.
    TBlockGeometryTemplate& stored = (*templates)[size_t(index)];
    // Records the state before the change, so mappings_ knows what the faces held.
    mappings_.Seen(index, stored);
    TBlockGeometryTemplate t = stored;
    change(t, side);
    // Nothing is marked when the copy equals the stored template. For example, typing the same
    // name back marks no change.
    if (!(t == stored)) {
        // Only commands and pastes record the result as the faces' mapping. Typed text does not.
        if (setsMapping) mappings_.MappingSet(index, stored, t);
        stored = std::move(t);
        wnd_cmped->MarkMapChanged();
        wnd_cmped->AppIdle();
    }
}

// ---- the handlers of the controls

void Twnd_options::cb_altlidClick()
{
    if (TemplateUpdating || CurrentTemplate() < 0) return;
    ChangeTemplate([this](TBlockGeometryTemplate& t, int32_t) {
        // Every box and the name are written together, so one toggle rewrites all nine flags from
        // the boxes.
        for (const TFlagBox& f : kFlagBoxes) SetTemplateFlag(t, f.bit, (this->*f.box)->isChecked());
        t.Name = blocktextname->text().toStdU16String();
    });
    // The list is repainted even when nothing changed, since the name shown may be new.
    templateList_->NamesChanged();
}

void Twnd_options::inp_quadsChange()
{
    // Every Enter and focus loss finishes the edit: only a text the user changed may resize the face,
    // or a face with a short last group would lose it.
    if (TemplateUpdating || CurrentTemplate() < 0 || inp_quads->text().trimmed() == quadsShown_) return;
    ChangeTemplate([this](TBlockGeometryTemplate& t, int32_t side) {
        // Gets the raw typed text. The ShowTheBlockFace that follows rewrites the edit from the
        // face, so a text the face did not take is replaced by the real count.
        mappings_.QuadTextTyped(CurrentTemplate(), side, t.Faces[size_t(side)], inp_quads->text().toStdU16String());
    });
    ShowTheBlockFace();
}

void Twnd_options::faceverticesChange()
{
    if (VerticesUpdating || CurrentTemplate() < 0) return;
    // Taken before ChangeTemplate, because the lambda reads it by reference.
    const std::u16string text = facevertices->toPlainText().toStdU16String();
    ChangeTemplate([&](TBlockGeometryTemplate& t, int32_t side) {
        T3DFace& face = t.Faces[size_t(side)];
        mappings_.VertexLinesTyped(CurrentTemplate(), side, face, SplitLines(text));
        // The UV memo and the quad count follow, so that what a retyping did to the mapping shows.
        ShowFaceMapping(face, true);
    });
}

void Twnd_options::facetexcoordsChange()
{
    if (TexCoordsUpdating || CurrentTemplate() < 0) return;
    const std::u16string text = facetexcoords->toPlainText().toStdU16String();
    ChangeTemplate([&](TBlockGeometryTemplate& t, int32_t side) {
        // The vertex memo and the quad count are not rewritten after a UV edit.
        mappings_.TexCoordLinesTyped(CurrentTemplate(), side, t.Faces[size_t(side)], SplitLines(text));
    });
}

// ---- clipboard

void Twnd_options::BitBtn1Click()
{
    if (CurrentTemplate() < 0) return;
    // Makes sure the page shows what is copied. The current side becomes 0 if none was set.
    ShowTheBlockFace();
    const TBlockGeometryTemplate& t = (*Templates())[size_t(CurrentTemplate())];
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(TemplateFaceText(t)));
}

void Twnd_options::BitBtn8Click()
{
    if (CurrentTemplate() < 0) return;
    // Without this, CurrentSide could still be -1, and that value cast to size_t would index
    // Faces.
    ShowTheBlockFace();
    std::u16string text;
    AppendFaceText(text, CurrentSide(), (*Templates())[size_t(CurrentTemplate())].Faces[size_t(CurrentSide())]);
    QGuiApplication::clipboard()->setText(QString::fromStdU16String(text));
}

void Twnd_options::ApplyFaceText(const std::u16string& text)
{
    if (CurrentTemplate() < 0) return;
    try {
        // A FileFormatError leaves the copy unstored, so the template stays as it was. Other
        // exception types are not caught here.
        ChangeTemplate([&](TBlockGeometryTemplate& t, int32_t) { ImportObjectFromText(t, text); }, true);
    } catch (const FileFormatError& e) {
        CurrentDialogs().Message(DialogKind::Warning, u"", UTF8ToUTF16(e.what()), {DialogButton::Ok}, DialogButton::Ok);
    }
    // Runs whether the paste succeeded or not, so the memos show the stored template.
    ShowTheBlockFace();
}

void Twnd_options::BitBtn5Click()
{
    ApplyFaceText(QGuiApplication::clipboard()->text().toStdU16String());
}

// ---- OBJ exchange

void Twnd_options::btn_objClick()
{
    if (CurrentTemplate() < 0) return;
    ShowTheBlockFace();
    // The OBJ text is built from the template as shown before the file dialog opens.
    const std::string obj = TemplateToObj((*Templates())[size_t(CurrentTemplate())]);
    const auto chosen = CurrentDialogs().SaveFileName(u"Export blender .obj", u"", u"wavefront obj - blender (*.obj)");
    if (!chosen) return;
    // The extension is forced to .obj, so "shape.txt" becomes "shape.obj". When
    // ConfirmDerivedFileName returns false, nothing is written.
    const std::filesystem::path name = std::filesystem::path(*chosen).replace_extension(".obj");
    if (!ConfirmDerivedFileName(*chosen, name.u16string())) return;
    // The progress goes from 0 to 1 of 1. A failed write is reported through ShowException, and
    // the progress still reaches its end.
    TEditorProgress progress(this, QStringLiteral("Export blender .obj"));
    progress.Step(0, 1);
    try {
        SaveBytesToFile(name, {reinterpret_cast<const uint8_t*>(obj.data()), obj.size()});
    } catch (const std::exception& e) {
        TPxbApplication::ShowException(UTF8ToUTF16(e.what()));
    }
    progress.Step(1, 1);
}

void Twnd_options::btn_ImportObjClick()
{
    // Requires a selected template. The read happens in an inner block, so the progress window is
    // destroyed before any message appears.
    if (CurrentTemplate() < 0) return;
    const auto chosen = CurrentDialogs().OpenFileName(u"Import blender .obj", u"", u"wavefront obj - blender (*.obj)");
    if (!chosen) return;
    TObjImport in;
    std::u16string refused;
    {
        TEditorProgress progress(this, QStringLiteral("Import blender .obj"));
        progress.Step(0, 1);
        try {
            in = ReadObjTemplateFile(*chosen);
        } catch (const std::exception& e) {
            refused = UTF8ToUTF16(e.what());
        }
        progress.Step(1, 1);
    }
    // Said once the progress window has gone, so that nothing covers the reason.
    if (!refused.empty()) {
        TPxbApplication::ShowException(refused);
        return;
    }
    {
        // Set quietly, so the face shown after the paste is the south side.
        const QSignalBlocker quiet(tileside);
        tileside->setCurrentRow(FaceSouth);  // the last side the paste read
    }
    ApplyFaceText(in.FaceText);
    // Reported after the template has been applied.
    if (!in.Unrecognised.empty())
        CurrentDialogs().Message(DialogKind::Information, u"", UnrecognisedObjectsMessage(in.Unrecognised),
                                 {DialogButton::Ok}, DialogButton::Ok);
}

// ---- commands

void Twnd_options::BitBtn3Click()
{
    std::vector<TBlockGeometryTemplate>* templates = Templates();
    if (templates == nullptr) return;
    // Works on a copy of every template. No current template is needed, which is why BitBtn3 stays
    // enabled.
    std::vector<TBlockGeometryTemplate> marked = *templates;
    MarkUnderslope(marked);
    if (!(marked == *templates)) {
        *templates = std::move(marked);
        wnd_cmped->MarkMapChanged();
        wnd_cmped->AppIdle();
    }
    // Redrawn only when a template is current, since ShowTheBlockFace would otherwise select
    // template 0.
    if (CurrentTemplate() >= 0) ShowTheBlockFace();
}

void Twnd_options::RunCommand(const std::function<void(TBlockGeometryTemplate&, T3DFace&, int32_t side)>& command)
{
    if (VerticesUpdating || CurrentTemplate() < 0) return;  // not while the vertex memo is being written
    // Every command passes setsMapping, so its result becomes the faces' remembered mapping.
    ChangeTemplate([&](TBlockGeometryTemplate& t, int32_t side) { command(t, t.Faces[size_t(side)], side); }, true);
    ShowTheBlockFace();
}

void Twnd_options::BitBtn14Click()
{
    RunCommand([this](auto&, T3DFace& face, int32_t) { MoveUV(face, Amount(inp_uvmovex), Amount(inp_uvmovey)); });
}

void Twnd_options::BitBtn4Click()
{
    // The centre comes from Edit1 and Edit2 (0.5 and -0.5 at start), followed by the fixed 90 and
    // the Edit3 amount.
    RunCommand([this](TBlockGeometryTemplate& t, auto&, int32_t) { RotateShape(t, Amount(Edit1), Amount(Edit2), 90, Amount(Edit3)); });
}

void Twnd_options::BitBtn6Click()
{
    RunCommand([this](TBlockGeometryTemplate& t, auto&, int32_t) {
        RotateAndSwapFaces(t);
        // Tells mappings_ that the template's faces moved to other sides. This runs on the copy,
        // before MappingSet records the result.
        mappings_.SidesTurned(CurrentTemplate());
    });
}

void Twnd_options::BitBtn7Click()
{
    RunCommand([](auto&, T3DFace& face, int32_t) { ChangeQuadOrientation(face); });
}

void Twnd_options::BitBtn13Click()
{
    RunCommand([this](TBlockGeometryTemplate& t, auto&, int32_t) {
        // The argument order is west, east, north, south, unlike the cross in which the edits are
        // laid out.
        TrimShape(t, Amount(inp_trimwest), Amount(inp_trimeast), Amount(inp_trimnorth), Amount(inp_trimsouth));
    });
}

void Twnd_options::BitBtn12Click()
{
    // ProjectUV gets the current side, or 0 when none is selected.
    RunCommand([](auto&, T3DFace& face, int32_t side) { ProjectUV(face, side); });
}

// Projects every side; the side selected before stays selected and shown.
void Twnd_options::BitBtn15Click()
{
    RunCommand([](TBlockGeometryTemplate& t, auto&, int32_t) { ProjectAllUV(t); });
}

void Twnd_options::BitBtn9Click()
{
    // Rotates by the amount in Edit3, the same edit that feeds Rotate Shape.
    RunCommand([this](auto&, T3DFace& face, int32_t) { RotateUV(face, Amount(Edit3)); });
}

void Twnd_options::BitBtn10Click()
{
    RunCommand([](auto&, T3DFace& face, int32_t) { MirrorUV(face); });
}

// The same as "Mirror UV", as it always was.
void Twnd_options::BitBtn11Click()
{
    // Runs exactly the Mirror UV command.
    BitBtn10Click();
}
