/*
 * Connects the catalogue's filter and lookup to Qt widgets. List5 shows system names while the
 * hidden List6 holds their codes at the same positions; a pick copies the code into Text2, and a
 * select button turns that code into one side of selection_, from which the labels and hidden
 * boxes are refilled. The free functions work on a PickerControls set of pointers, so they need
 * not know the widget that owns the controls. The lists are loaded before the signals are
 * connected, and each filter run asks for a new pick before a side can be set.
 */
#include "crspickerview.h"
#include "common/runner.h"
#include "common/seams.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace orv {

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }
QStringList qlist(const std::vector<std::string>& v) {
    QStringList l;
    l.reserve(static_cast<int>(v.size()));
    for (const auto& s : v) l << q(s);
    return l;
}
} // namespace

void showCrsRows(const PickerControls& c, const CrsRows& rows) {
    // Both lists are refilled from one result, as List5_Click uses a row number of List5 to read
    // List6. Refilling only one would pair names with other systems' codes.
    c.List5->clear();
    c.List6->clear();
    c.List5->addItems(qlist(rows.names));
    c.List6->addItems(qlist(rows.codes));
    c.Label49->setText(q(foundText(rows.names.size())));
}

bool loadCrsPicker(const PickerControls& c, QWidget* parent) {
    const Catalogue cat;
    const CrsFilterResult all = filterCrs(cat, "Select All", "");
    if (all.ok) {
        showCrsRows(c, all.rows);
        for (const std::string& g : cat.distinctGeogcs())
            if (!g.empty()) c.Combo7->addItem(q(g));
        c.Combo9->addItems(qlist(cat.transverseMercatorGeogcs()));
    } else {
        // The catalogue's own text names where it looked.
        QString text = all.error.empty() ? QStringLiteral("The coordinate-system catalogue cannot be read: ") + q(cat.path())
                                         : q(all.error);
        text += QStringLiteral("\nThe coordinate-system lists stay empty.");
        msgBox(parent, text);
        c.Label49->setText(q(foundText(static_cast<size_t>(c.List5->count()))));
    }
    // These texts are set even after a failed load. runCrsFilter passes the Combo9 text on as
    // geogcs, so the first Transverse Mercator run starts from WGS 84, and it does no filtering
    // while Combo6 or Combo7 is empty.
    c.Combo9->setEditText(QStringLiteral("WGS 84"));
    c.Combo7->setEditText(QStringLiteral("Select All"));
    c.Combo6->addItems(qlist(ProjectionGroups()));
    c.Combo6->setCurrentIndex(0);
    c.Combo6->setEditText(QStringLiteral("Select All"));
    return all.ok;
}

void runCrsFilter(const PickerControls& c, QWidget* parent) {
    // Hidden first and shown again only at the end, so an early return or an error leaves the
    // geographic system controls out of view.
    c.Label51->hide();
    c.Combo9->hide();
    const std::string group = c.Combo6->currentText().toStdString();
    // An empty text keeps the rows already listed and just renews their count.
    if (group.empty() || c.Combo7->currentText().isEmpty()) {
        c.Label49->setText(q(foundText(static_cast<size_t>(c.List5->count()))));
        return;
    }
    if (group != "Select All") pumpEvents();
    // A new Catalogue takes the default path in force now. On failure the old rows and count stay,
    // since showCrsRows is not reached.
    const CrsFilterResult r = filterCrs(Catalogue(), group, c.Combo9->currentText().toStdString());
    if (!r.ok) {
        msgBox(parent, QStringLiteral("Error Number 3024 ") + q(r.error));
        return;
    }
    showCrsRows(c, r.rows);
    if (group == "Transverse Mercator") {
        c.Label51->show();
        c.Combo9->show();
    }
}

// ---------------------------------------------------------------- twin picker

CrsTwinPicker::CrsTwinPicker(QWidget* parent, bool loadLists) : QWidget(parent) {
    setObjectName(QStringLiteral("CrsTwinPicker"));
    auto* g = new QGridLayout(this);
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    auto combo = [&](QComboBox*& cb, const char* name) {
        cb = new QComboBox(this);
        cb->setEditable(true);
        named(cb, name);
    };
    combo(Combo6, "Combo6");
    combo(Combo7, "Combo7");
    combo(Combo9, "Combo9");
    Label51 = new QLabel(QStringLiteral("GEOGCS:"), this);
    named(Label51, "Label51");
    List5 = new QListWidget(this);
    named(List5, "List5");
    List5->setUniformItemSizes(true);
    List6 = new QListWidget(this);
    named(List6, "List6");
    List6->hide();
    Label49 = new QLabel(this);
    named(Label49, "Label49");
    {   // the count stands out in red bold
        QPalette p = Label49->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        Label49->setPalette(p);
        QFont f = Label49->font();
        f.setBold(true);
        Label49->setFont(f);
    }
    Text2 = new QLineEdit(this);
    named(Text2, "Text2");
    Text2->setEnabled(false); // shows the picked code; the code is picked in the list
    auto button = [&](QPushButton*& b, const char* name, const char* text, const char* tip) {
        b = new QPushButton(QString::fromLatin1(text), this);
        named(b, name);
        b->setToolTip(QString::fromLatin1(tip));
    };
    button(Command2, "Command2", "Select", "Set the Source Dataset Coordinate System");
    button(Command3, "Command3", "Select", "Set the Target Dataset Coordinate System");
    button(Command5, "Command5", "C", "Clear the Source Dataset Coordinate System");
    button(Command6, "Command6", "C", "Clear the Target Dataset Coordinate System");
    button(filterproj, "filterproj", "filter", "");
    filterproj->hide();
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    Label2 = new QLabel(this);
    named(Label2, "Label2");
    Label4 = new QLabel(this);
    named(Label4, "Label4");
    // A long system name must not widen the picker past its frame: it
    // wraps over the frame's width onto a second line, and its tip shows it
    // whole. Both lines are there before a system is chosen, so that
    // choosing one moves no control.
    for (QLabel* l : {Label2, Label4}) {
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        l->setMinimumWidth(1);
        l->setFixedHeight(2 * l->fontMetrics().lineSpacing());
    }
    // The chosen systems' codes and definitions are state, never shown.
    auto box = [&](QLineEdit*& e, const char* name) {
        e = new QLineEdit(this);
        e->setReadOnly(true);
        e->hide();
        named(e, name);
    };
    box(Text4, "Text4");
    box(Text1, "Text1");
    box(Text5, "Text5");
    box(Text3, "Text3");

    auto caption = [&](const char* name, const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text), this);
        named(l, name);
        return l;
    };
    // r++ stands on the last widget of each row, so a caption shares its row with the control
    // after it: Combo6 lands in row 0, List5 in row 4, Text2 and the select buttons in row 5,
    // Label4 in row 9.
    int r = 0;
    g->addWidget(caption("Label42", "Select Projection :"), r, 0);
    g->addWidget(Combo6, r++, 1, 1, 3);
    g->addWidget(caption("Label48", "Select Datum:"), r, 0);
    g->addWidget(Combo7, r++, 1, 1, 3);
    g->addWidget(Label51, r, 0);
    g->addWidget(Combo9, r++, 1, 1, 3);
    g->addWidget(caption("Label47", "Coordinate system:"), r, 0);
    g->addWidget(Label49, r++, 1, 1, 3); // the count may run into the button columns
    g->addWidget(List5, r++, 0, 1, 4);
    g->addWidget(caption("Label1_0", "EPSG Code:"), r, 0);
    g->addWidget(Text2, r, 1);
    g->addWidget(Command2, r, 2);
    g->addWidget(Command3, r++, 3);
    // Each side: its caption with the clear button beside it, the name of
    // the chosen system under them over the whole width.
    g->addWidget(caption("Label3", "Source Coordinate system:"), r, 0, 1, 3);
    g->addWidget(Command5, r++, 3);
    g->addWidget(Label2, r++, 0, 1, 4);
    g->addWidget(caption("Label5", "Target Coordinate system:"), r, 0, 1, 3);
    g->addWidget(Command6, r++, 3);
    g->addWidget(Label4, r++, 0, 1, 4);

    // Needs the combo boxes, lists and labels to exist already, as controls() copies their
    // pointers. Without loadLists they start empty and the count label blank.
    if (loadLists) loadCrsPicker(controls(), this);
    Label51->hide();
    Combo9->hide();

    // activated fires for a choice made by the user, not for setCurrentIndex or setEditText in
    // code, so filling the combo boxes later would run no filter either.
    connect(Combo6, qOverload<int>(&QComboBox::activated), this, [this] { filterproj_Click(); });
    connect(Combo7, qOverload<int>(&QComboBox::activated), this, [this] { filterproj_Click(); });
    connect(Combo9, qOverload<int>(&QComboBox::activated), this, [this] { filterproj_Click(); });
    connect(filterproj, &QPushButton::clicked, this, &CrsTwinPicker::filterproj_Click);
    // A pick is a click or any change of the selected row (keyboard too).
    connect(List5, &QListWidget::itemClicked, this, [this] { List5_Click(); });
    connect(List5, &QListWidget::itemSelectionChanged, this, [this] {
        if (!List5->selectedItems().isEmpty()) List5_Click();
    });
    connect(Command2, &QPushButton::clicked, this, &CrsTwinPicker::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &CrsTwinPicker::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &CrsTwinPicker::Command5_Click);
    connect(Command6, &QPushButton::clicked, this, &CrsTwinPicker::Command6_Click);
}

PickerControls CrsTwinPicker::controls() const {
    // Filled by position, so the order must match the fields of PickerControls.
    return {Combo6, Combo7, Combo9, Label51, List5, List6, Label49};
}

void CrsTwinPicker::filterproj_Click() {
    // The rows may be replaced, so both select buttons wait for a new pick.
    Command2->setEnabled(false);
    Command3->setEnabled(false);
    runCrsFilter(controls(), this);
}

void CrsTwinPicker::List5_Click() {
    const int row = List5->currentRow();
    // currentRow is -1 when no row is current; the upper bound guards List6->item, which returns
    // null past the end.
    if (row < 0 || row >= List6->count()) return;
    Text2->setText(q(pickedCodeText(List6->item(row)->text().toStdString())));
    Command2->setEnabled(true);
    Command3->setEnabled(true);
}

// side refers to a member of selection_, so the assignment changes the shared state before
// showSelection reads it and selectionChanged reports it. Only the pressed button goes off: after
// Command2, the same code can still be given to the target with Command3.
void CrsTwinPicker::selectSide(CrsSide& side, QPushButton* button) {
    // Code, name and definition come from one lookup of the code shown in
    // Text2; a code the catalogue lacks clears the side.
    side = lookupCrs(Catalogue(), Text2->text().toStdString());
    button->setEnabled(false);
    showSelection();
    emit selectionChanged();
}

void CrsTwinPicker::Command2_Click() { selectSide(selection_.source, Command2); }
void CrsTwinPicker::Command3_Click() { selectSide(selection_.target, Command3); }

void CrsTwinPicker::Command5_Click() {
    // An empty CrsSide is the same state a failed lookup leaves. The other side, Text2 and the
    // select buttons stay as they are.
    selection_.source = CrsSide{};
    showSelection();
    emit selectionChanged();
}

void CrsTwinPicker::Command6_Click() {
    selection_.target = CrsSide{};
    showSelection();
    emit selectionChanged();
}

// Rewrites both sides from selection_, whichever one changed, so callers need not say which. An
// empty side blanks its label, its tip and both of its boxes.
void CrsTwinPicker::showSelection() {
    Label2->setText(q(selection_.source.name));
    Label2->setToolTip(Label2->text());
    Text4->setText(q(selection_.source.code));
    Text1->setText(q(selection_.source.proj4));
    Label4->setText(q(selection_.target.name));
    Label4->setToolTip(Label4->text());
    Text5->setText(q(selection_.target.code));
    Text3->setText(q(selection_.target.proj4));
}

} // namespace orv
