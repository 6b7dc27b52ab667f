#pragma once
// The point tab of the translator window: one point or a whole point table
// translated between two coordinate systems, the table's column mapping,
// its loaders, the XML browser, its export options and the tab's log.
// The tab's work is spread over files by job: pointtab.cpp (controls, Clear
// All, header renaming, the error report), pointrun.cpp (Start Translation),
// pointload.cpp (Load), xmlbrowser.cpp (the XML tree), pointgrid.cpp (grid),
// pointexport.cpp (Export to File and its HTML page options).
#include "pointtranslate.h"
#include "xmlreader.h"

#include <QWidget>

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv {

struct WorkbenchContext;
struct LoadedTable;
struct MappingBoxes;
struct XmlTableLayout;

class PointTab : public QWidget {
    Q_OBJECT
public:
    explicit PointTab(WorkbenchContext& ctx, QWidget* parent = nullptr);
    ~PointTab() override;

    QGroupBox* Frame2 = nullptr;
    QGroupBox* Frame3 = nullptr; // source point
    QLineEdit *InX = nullptr, *InY = nullptr;
    QGroupBox* Frame4 = nullptr; // target point
    QLineEdit *OutX = nullptr, *OutY = nullptr;
    QRadioButton *Option1_0 = nullptr, *Option1_1 = nullptr, *Option1_2 = nullptr; // DMS.ss, DM.mm, DD.dd
    QTableWidget* MSFlexGrid1 = nullptr; // the point table; row 0 is its header row
    QGroupBox* Frame13 = nullptr;        // " Column Mapping "
    QCheckBox* Check6 = nullptr;
    QComboBox *Combo14 = nullptr, *Combo15 = nullptr, *Combo16 = nullptr, *Combo17 = nullptr;
    QComboBox* Combo13 = nullptr; // input file separator
    QComboBox* Combo18 = nullptr; // output format
    QGroupBox* Frame16 = nullptr; // "Output HTML Page Format "
    QLineEdit* Text26_0 = nullptr;                        // page title
    QComboBox *Combo20_0 = nullptr, *Combo21 = nullptr;   // title and header fonts
    QComboBox *Combo20_3 = nullptr, *Combo20_2 = nullptr; // title and header font sizes
    QComboBox* Combo20_5 = nullptr;                       // table border
    // batchfile[0] (hidden) holds the loaded table's path; [1]..[6] hold the
    // export colours as their background.
    std::array<QLabel*, 7> batchfile{};
    QLabel* Label117o = nullptr;  // hidden: target path of the table export
    QGroupBox* Frame17 = nullptr; // "XML Browser"
    QTreeWidget* xmlTree = nullptr;
    QLabel* Label81 = nullptr;    // name and text of the clicked node
    QPushButton *Command33 = nullptr, *Command4 = nullptr, *Command32 = nullptr, *Command31 = nullptr;
    QPlainTextEdit* Text19 = nullptr; // log

    // The colour a batchfile label holds, and filling a label (or frame)
    // with a colour.
    static QColor labelColour(const QLabel* l);
    static void setFillColour(QWidget* w, const QColor& c);

    void Command4_Click();                  // Clear All
    void Command32_Click();                 // Start Translation
    void Command33_Click();                 // Load Point database data
    void Command31_Click();                 // Export to File
    void Combo18_Click();                   // output format chosen or typed
    void batchfile_Click(int index);        // a colour label of the HTML options
    void MSFlexGrid1_Click(int row, int col);
    void xmlTree_NodeClick(QTreeWidgetItem* node);

    // The notation Option1 selects for a geographic target.
    AngleNotation notation() const;

    // The tab's error report: a log line "Error :" with number and text,
    // "..." in the status line, then "Error Number ..." in a message box.
    void reportError(int number, const QString& description);
    void reportError(int number, const QString& description, const QString& message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MappingBoxes mappingBoxes() const;
    void appendLog(const QString& line);
    void status(const QString& text);
    void translateSinglePoint(const PointTranslator& t);
    void translateTable(const std::string& srcDef, const std::string& dstDef);
    // Each reader tells whether it read the file; it reports its own
    // failures and leaves the tab as it was.
    bool readText(const std::string& path, LoadedTable& t);
    bool readXml(const std::string& path, std::unique_ptr<clsXMLParser>& parser, XmlTableLayout& layout);
    bool readDatabase(int filterPosition, const std::string& path, LoadedTable& t);
    void showXmlTree(const XmlTableLayout& l);
    void connectExport();

    WorkbenchContext& ctx_;
    int lastFilter_ = 1;   // 0-based entry of the loader dialog chosen last
    int exportFilter_ = 0; // 0-based entry of the export dialog chosen last
    bool running_ = false;
    // The XML browser's state: the reader of the last XML load and the
    // elements its tree shows, element p at p - 1.
    std::unique_ptr<clsXMLParser> xmldoc;
    std::vector<const clsXMLNode*> xmlnodes;
};

} // namespace orv
