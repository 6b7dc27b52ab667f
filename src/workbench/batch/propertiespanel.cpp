/*
 * Builds a fixed column of captions and value labels and fills them from a dataset's description.
 * The constructor works from one table of rows, which also says which values copy on a click.
 * Those labels send their mouse events through eventFilter, which puts the text on the clipboard;
 * the Click methods reach the same helper directly. Four more labels are created hidden and serve
 * only as storage for text.
 */
#include "propertiespanel.h"
#include "intake/datasetinfo.h"

#include <QClipboard>
#include <algorithm>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>

namespace orv {

PropertiesPanel::PropertiesPanel(QWidget* parent) : QGroupBox(QStringLiteral("Vector / Raster Properties"), parent) {
    setObjectName(QStringLiteral("Frame10"));
    // Holds the address of the member pointer, so the loop below can create the label and store it
    // in its member.
    struct Row {
        QLabel** value;
        const char* name;
        const char* caption;
        bool copies;
    };
    const Row rows[] = {
        {&Label32, "Label32", "Datum:", false},
        {&Label14, "Label14", "Projection Group:", false},
        {&Label13, "Label13", "Projcs system:", false},
        {&Label12, "Label12", "Coordinate System:", false},
        {&Label16, "Label16", "Width:", true},
        {&Label17, "Label17", "Height:", true},
        {&Label15, "Label15", "# of Bands:", false},
        {&Label36, "Label36", "X minimum:", true},
        {&Label41, "Label41", "X maximum:", true},
        {&Label39, "Label39", "Y minimum:", true},
        {&Label33, "Label33", "Y maximum:", true},
    };
    // The captions take the width their font needs; the values the rest, up
    // to the panel's right edge.
    int captionWidth = 112;
    for (const Row& r : rows)
        captionWidth = std::max(captionWidth, fontMetrics().horizontalAdvance(QString::fromLatin1(r.caption)) + 4);
    // With the smallest caption width of 112 the values start at 122 and are 190 wide. A wide font
    // moves the start to the right, and the width then stops shrinking at 80.
    const int valueX = 8 + captionWidth + 2, valueRight = 312;
    int y = 22;
    for (const Row& r : rows) {
        auto* cap = new QLabel(QString::fromLatin1(r.caption), this);
        cap->setGeometry(8, y, captionWidth, 20);
        auto* v = new QLabel(this);
        v->setObjectName(QString::fromLatin1(r.name));
        v->setGeometry(valueX, y, std::max(80, valueRight - valueX), 20);
        // Without this the label would not paint its own background, and the white set below would
        // not show.
        v->setAutoFillBackground(true);
        QPalette p = v->palette();
        p.setColor(QPalette::Window, Qt::white);
        p.setColor(QPalette::WindowText, Qt::black);
        v->setPalette(p);
        v->setFrameShape(QFrame::Box);
        v->setTextInteractionFlags(Qt::NoTextInteraction);
        if (r.copies) {
            v->setCursor(Qt::PointingHandCursor);
            v->setToolTip(QStringLiteral("Click to copy"));
            // Only the copying labels are filtered, so eventFilter needs no check of which label
            // was clicked.
            v->installEventFilter(this);
        }
        *r.value = v;
        // Labels are 20 high, which leaves a gap of 3 between rows.
        y += 23;
    }
    // Takes the member by reference to set it; the panel, as parent, deletes the label.
    auto hidden = [this](QLabel*& l, const char* name) {
        l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        l->hide();
    };
    hidden(Label40, "Label40");
    hidden(Label43, "Label43");
    hidden(Label18, "Label18");
    hidden(Projectimage, "Projectimage");
}

void PropertiesPanel::clearValues() {
    // Projectimage is not in this list and keeps its text.
    for (QLabel* l : {Label18, Label14, Label13, Label12, Label32, Label16, Label17, Label15, Label43, Label40,
                      Label36, Label39, Label41, Label33})
        l->clear();
}

void PropertiesPanel::show(const DatasetInfo& d) {
    // The pairs point into d and are used up before the call returns.
    const std::pair<QLabel*, const std::string*> values[] = {
        {Label32, &d.datum}, {Label14, &d.projection}, {Label13, &d.projcs}, {Label12, &d.geogcs},
        {Label16, &d.xsize}, {Label17, &d.ysize},      {Label15, &d.bands},  {Label36, &d.xmin},
        {Label41, &d.xmax},  {Label39, &d.ymin},       {Label33, &d.ymax},   {Label40, &d.pixelx},
        {Label43, &d.pixely},
    };
    for (const auto& [label, text] : values) label->setText(QString::fromStdString(*text));
}

void PropertiesPanel::copyCaption(const QLabel* l) {
    QGuiApplication::clipboard()->setText(l->text().trimmed());
}

void PropertiesPanel::Label16_Click() { copyCaption(Label16); }
void PropertiesPanel::Label17_Click() { copyCaption(Label17); }
void PropertiesPanel::Label36_Click() { copyCaption(Label36); }
void PropertiesPanel::Label41_Click() { copyCaption(Label41); }
void PropertiesPanel::Label39_Click() { copyCaption(Label39); }
void PropertiesPanel::Label33_Click() { copyCaption(Label33); }

bool PropertiesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The event is not consumed: it goes on to the base class, so the label still handles its
        // own release.
        if (auto* l = qobject_cast<QLabel*>(watched)) copyCaption(l);
    }
    return QGroupBox::eventFilter(watched, event);
}

} // namespace orv
