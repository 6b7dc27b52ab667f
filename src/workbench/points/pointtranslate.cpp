/*
 * Moves points between two coordinate systems, one at a time or a table at once. A PointTranslator
 * checks both definitions and sets up one transformation when it is built; from then on its ok_
 * flag decides whether a call computes or only hands back error_. Texts go through translateText,
 * which reads both numbers and passes them to translate, where the result is also written out as
 * text. A table run resolves its four columns once, then sends the rows that are not blank through
 * the same translator and gathers outcomes, counts and log.
 */
#include "pointtranslate.h"

#include "catalogue/angles.h"
#include "catalogue/transform.h"
#include "common/numtext.h"

#include <cmath>

namespace orv {

namespace {

std::string angleText(double v, bool latitude, AngleNotation n) {
    switch (n) {
    case AngleNotation::DMS: return DecimalToDms(v, latitude);
    case AngleNotation::DM: return DecimalToDm(v, latitude);
    case AngleNotation::DD: break;
    }
    return fmtPlain15(v);
}

} // namespace

PointTranslator::PointTranslator(const std::string& srcDef, const std::string& dstDef) {
    if (trim(srcDef).empty() || trim(dstDef).empty()) {
        error_ = kNoSystemsMessage;
        return;
    }
    // Both definitions are checked before either is judged; if both are bad, the source's reason
    // is the one reported.
    CrsCheck s = checkCrs(srcDef), d = checkCrs(dstDef);
    if (!s.ok) {
        error_ = "The source coordinate system cannot be used: " + s.error;
        return;
    }
    if (!d.ok) {
        error_ = "The target coordinate system cannot be used: " + d.error;
        return;
    }
    tr_ = std::make_unique<PointTransformer>(srcDef, dstDef);
    // tr_ may be set although the pair failed here, so the methods test ok_ and not the pointer.
    if (!tr_->ok()) {
        error_ = "The coordinate systems cannot be used together: " + tr_->error();
        return;
    }
    srcGeo_ = s.geographic;
    dstGeo_ = d.geographic;
    ok_ = true;
}

// Defined here because the header only declares PointTransformer, and unique_ptr needs the
// complete type to delete it.
PointTranslator::~PointTranslator() = default;

PointOutput PointTranslator::translate(double x, double y, AngleNotation n) const {
    PointOutput o;
    if (!ok_) {
        o.error = error_;
        return o;
    }
    // z is 1, as the translation has always passed it.
    PointResult r = tr_->transform(x, y, 1.0);
    if (!r.ok) {
        o.error = r.error;
        return o;
    }
    o.ok = true;
    o.x = r.x;
    o.y = r.y;
    // x is written as a longitude and y as a latitude. For a projected target the notation n has
    // no effect.
    if (dstGeo_) {
        o.outX = angleText(r.x, false, n);
        o.outY = angleText(r.y, true, n);
    } else {
        o.outX = fmtPlain15(r.x);
        o.outY = fmtPlain15(r.y);
    }
    return o;
}

PointOutput PointTranslator::translateText(const std::string& x, const std::string& y, AngleNotation n) const {
    PointOutput o;
    // Tested before the texts are read: in a failed translator srcGeo_ is still false, and an
    // angle would be blamed instead of the definitions.
    if (!ok_) {
        o.error = error_;
        return o;
    }
    double v[2] = {0, 0};
    const std::string* texts[2] = {&x, &y};
    for (int i = 0; i < 2; ++i)
        if (!(srcGeo_ ? readAngleText(*texts[i], v[i]) : readDecimalText(*texts[i], v[i]))) {
            o.error = trim(*texts[i]).empty() ? "empty cell"
                                              : "\"" + *texts[i] + (srcGeo_ ? "\" is no angle" : "\" is no number");
            // The first bad text ends the reading: with x "12abc" badInput is 1 and y is not
            // looked at. A failure inside translate leaves it 0.
            o.badInput = i + 1;
            return o;
        }
    return translate(v[0], v[1], n);
}

ResolvedColumns resolveColumns(const std::vector<std::string>& headers, const ColumnMapping& m) {
    ResolvedColumns r;
    if (m.inX.empty() || m.inY.empty() || m.outX.empty() || m.outY.empty()) {
        r.error = kSettingsMissingMessage;
        return r;
    }
    // Names must match exactly, case and blanks included. The loop runs to the end, so headers X,
    // Y, X and the name X give column 2.
    for (size_t c = 0; c < headers.size(); ++c) {
        if (headers[c] == m.inX) r.inX = static_cast<int>(c);
        if (headers[c] == m.inY) r.inY = static_cast<int>(c);
    }
    if (r.inX < 0 || r.inY < 0) {
        std::string names;
        for (const std::string& h : headers)
            if (!h.empty()) names += (names.empty() ? "" : ", ") + h;
        r.error = "No column header is named \"" + (r.inX < 0 ? m.inX : m.inY) + "\"! The headers are: " +
                  (names.empty() ? std::string("(none)") : names) + ".";
        return r;
    }
    // "Col" and an index: the number from the fourth character on.
    auto outColumn = [&](const std::string& text, int& col) {
        // "Col12" leaves "12". The length test comes first because substr throws when its start
        // lies past the end of the text.
        std::string rest = text.size() > 3 ? trim(text.substr(3, 10)) : std::string();
        if (rest.empty() || rest[0] < '0' || rest[0] > '9') {
            r.error = kSettingsMissingMessage;
            return false;
        }
        // The range is tested on the double, before the cast: ten digits such as 9999999999 would
        // not fit an int.
        double v = VbRound(VbVal(rest));
        if (v < 0 || v >= static_cast<double>(headers.size())) {
            r.error = "The output column " + text + " is not in the table! The table has the columns Col0 to Col" +
                      std::to_string(headers.empty() ? 0 : headers.size() - 1) + ".";
            return false;
        }
        col = static_cast<int>(v);
        return true;
    };
    if (!outColumn(m.outX, r.outX) || !outColumn(m.outY, r.outY)) return r;
    r.ok = true;
    return r;
}

std::string tableSummary(int translated, int failed) {
    return std::string(kTableDoneText) + " Rows translated: " + std::to_string(translated) +
           ", failed: " + std::to_string(failed) + ".";
}

PointTableResult translatePointTable(const PointTableRequest& req) {
    PointTableResult res;
    if (trim(req.srcDef).empty() || trim(req.dstDef).empty()) {
        res.message = kNoSystemsMessage;
        return res;
    }
    PointTranslator t(req.srcDef, req.dstDef);
    if (!t.ok()) {
        res.message = t.error();
        return res;
    }
    std::vector<std::string> headers = req.cells.empty() ? std::vector<std::string>() : req.cells.front();
    res.columns = resolveColumns(headers, req.mapping);
    if (!res.columns.ok) {
        res.message = res.columns.error;
        return res;
    }
    const ResolvedColumns& c = res.columns;
    auto cell = [&](size_t r, int col) -> std::string {
        const auto& row = req.cells[r];
        return col < static_cast<int>(row.size()) ? row[col] : std::string();
    };
    for (size_t r = 1; r < req.cells.size(); ++r) {
        RowOutcome o;
        o.row = static_cast<int>(r);
        o.inX = cell(r, c.inX);
        o.inY = cell(r, c.inY);
        // The row keeps its initial state Skipped and enters neither count.
        if (trim(o.inX).empty() && trim(o.inY).empty()) {
            res.rows.push_back(o);
            continue;
        }
        PointOutput p = t.translateText(o.inX, o.inY, req.notation);
        if (p.ok) {
            o.state = RowState::Translated;
            o.outX = p.outX;
            o.outY = p.outY;
            ++res.translated;
        } else {
            o.state = RowState::Failed;
            o.reason = p.error;
            ++res.failed;
            // A cell that is no coordinate is named by its column.
            std::string where = "row " + std::to_string(r);
            // badInput is 0 when the transformation itself failed; the log line then names the row
            // alone. With 2, a header Lat and an empty cell, row 3 reads "row 3, column Lat: empty
            // cell".
            if (p.badInput != 0) {
                const int col = p.badInput == 1 ? c.inX : c.inY;
                where += ", column " + (size_t(col) < headers.size() && !headers[col].empty() ? headers[col] : colName(col));
            }
            res.log.push_back(where + ": " + p.error);
        }
        res.rows.push_back(o);
    }
    // ok says that the run was made; it is true even when each row failed.
    res.ok = true;
    res.message = tableSummary(res.translated, res.failed);
    return res;
}

} // namespace orv
