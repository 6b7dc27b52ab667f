/*
 * Shows the batch tabs' warning box and overwrite question, and wraps the question as a check a
 * job can call.
 */
#include "outputquestion.h"

#include "common/seams.h"

namespace orv {

void warningBox(QWidget* parent, const std::string& text) {
    MsgStyle warning;
    warning.icon = MsgIcon::Warning;
    Dialogs::instance().message(parent, QString::fromStdString(text), MsgButtons::Ok, warning);
}

bool askWriteOver(QWidget* parent, const QString& caption, const std::string& question) {
    return askStopQuestion(parent, caption, QString::fromStdString(question));
}

wb::ReplaceCheck writeOverCheck(QWidget* parent, const QString& caption, const std::string& noun,
                                const wb::OutputConsent& agreed) {
    return [parent, caption, noun, agreed](const wb::Replacement& files) {
        // Only files the earlier consent leaves uncovered are asked about. The captured values are
        // copies, but parent is a plain pointer and must outlive the check.
        const wb::Replacement ask = agreed.uncovered(files);
        return ask.empty() || askWriteOver(parent, caption, wb::overwriteQuestion(ask, noun));
    };
}

} // namespace orv
