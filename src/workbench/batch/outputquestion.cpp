#include "outputquestion.h"

#include "common/seams.h"

namespace orv {

bool askWriteOver(QWidget* parent, const QString& caption, const std::string& question) {
    return askStopQuestion(parent, caption, QString::fromStdString(question));
}

wb::ReplaceCheck writeOverCheck(QWidget* parent, const QString& caption, const std::string& noun,
                                const wb::OutputConsent& agreed) {
    return [parent, caption, noun, agreed](const std::vector<std::string>& files) {
        const std::vector<std::string> ask = agreed.uncovered(files);
        return ask.empty() || askWriteOver(parent, caption, wb::overwriteQuestion(ask, noun));
    };
}

} // namespace orv
