/*
 * Checks coordinate-system definitions and moves points, extents and typed coordinates between
 * systems through PROJ. A PointTransformer checks both definitions, builds one PROJ operation and
 * keeps it for all later calls; transformPoint builds one for a single point, and
 * transformPointText reads the texts first and then calls transformPoint. PROJ objects belong to
 * the context they were made in, so each transformer and each checkCrs call has its own context,
 * destroyed after the objects. PROJ's failures come back as an ok flag with a text.
 */
#include "transform.h"
#include "angles.h"
#include "common/numtext.h"

#include <proj.h>

#include <charconv>
#include <cmath>

namespace orv {

namespace {

// A PROJ.4 definition names a transformation step unless told it is a CRS.
std::string asCrs(const std::string& def) {
    // Without "+type=crs" PROJ reads "+proj=utm +zone=33" as a conversion, and isCrsType would
    // then refuse it. Codes such as "EPSG:32633" are only trimmed.
    std::string t = trim(def);
    if (t.find("+proj=") != std::string::npos && t.find("+type=crs") == std::string::npos) return t + " +type=crs";
    return t;
}

struct Ctx {
    PJ_CONTEXT* c = proj_context_create();
    // PROJ would otherwise print its errors to stderr; here they reach the caller as text through
    // lastError.
    Ctx() { proj_log_level(c, PJ_LOG_NONE); }
    ~Ctx() { proj_context_destroy(c); }
    Ctx(const Ctx&) = delete;
    Ctx& operator=(const Ctx&) = delete;
    std::string lastError() const {
        int e = proj_context_errno(c);
        const char* s = e ? proj_context_errno_string(c, e) : nullptr;
        return s ? s : "";
    }
};

bool geographicType(PJ_TYPE t) {
    return t == PJ_TYPE_GEOGRAPHIC_2D_CRS || t == PJ_TYPE_GEOGRAPHIC_3D_CRS || t == PJ_TYPE_GEOGRAPHIC_CRS;
}

bool isCrsType(PJ_TYPE t) {
    switch (t) {
    case PJ_TYPE_GEOGRAPHIC_2D_CRS: case PJ_TYPE_GEOGRAPHIC_3D_CRS: case PJ_TYPE_GEOGRAPHIC_CRS:
    case PJ_TYPE_GEOCENTRIC_CRS: case PJ_TYPE_PROJECTED_CRS: case PJ_TYPE_COMPOUND_CRS:
    case PJ_TYPE_BOUND_CRS: case PJ_TYPE_VERTICAL_CRS: case PJ_TYPE_ENGINEERING_CRS:
    case PJ_TYPE_TEMPORAL_CRS: case PJ_TYPE_OTHER_CRS:
    case PJ_TYPE_CRS:
        return true;
    default:
        return false;
    }
}

// PROJ marks a coordinate it could not compute with HUGE_VAL.
bool finite(double v) { return std::isfinite(v) && v != HUGE_VAL && v != -HUGE_VAL; }

} // namespace

static CrsCheck checkCrsIn(const Ctx& ctx, const std::string& def);

struct PointTransformer::Impl {
    Ctx ctx;
    PJ* op = nullptr;
    std::string error;
    // The destructor body runs before the members are destroyed, so op is gone before the context
    // it belongs to.
    ~Impl() {
        if (op) proj_destroy(op);
    }
};

// On each early return op stays null and error is set, which is what ok() and the later calls go
// by. When both definitions are bad, the source is the one reported.
PointTransformer::PointTransformer(const std::string& srcDef, const std::string& dstDef) : d_(new Impl) {
    CrsCheck s = checkCrsIn(d_->ctx, srcDef), t = checkCrsIn(d_->ctx, dstDef);
    if (!s.ok) {
        d_->error = "source system: " + s.error;
        return;
    }
    if (!t.ok) {
        d_->error = "target system: " + t.error;
        return;
    }
    PJ* p = proj_create_crs_to_crs(d_->ctx.c, asCrs(srcDef).c_str(), asCrs(dstDef).c_str(), nullptr);
    if (!p) {
        d_->error = "no transformation between the systems";
        std::string e = d_->ctx.lastError();
        if (!e.empty()) d_->error += ": " + e;
        return;
    }
    // Longitude before latitude, easting before northing.
    d_->op = proj_normalize_for_visualization(d_->ctx.c, p);
    // Normalizing returns a new object, so the first one is released whether or not that worked.
    proj_destroy(p);
    if (!d_->op) d_->error = "cannot set up the transformation";
}

// It stands here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
PointTransformer::~PointTransformer() = default;

bool PointTransformer::ok() const { return d_->op != nullptr; }
const std::string& PointTransformer::error() const { return d_->error; }

PointResult PointTransformer::transform(double x, double y, double z) const {
    PointResult r;
    if (!d_->op) {
        r.error = d_->error;
        return r;
    }
    if (!finite(x) || !finite(y) || !finite(z)) {
        r.error = "the point is not a number";
        return r;
    }
    // The error number stays on the operation, so without the reset one failed point would make
    // the following good ones look failed.
    proj_errno_reset(d_->op);
    PJ_COORD out = proj_trans(d_->op, PJ_FWD, proj_coord(x, y, z, 0));
    int err = proj_errno(d_->op);
    // Both tests are needed to accept a point: no error number, and finite x and y. The height is
    // not tested.
    if (err != 0 || !finite(out.xyzt.x) || !finite(out.xyzt.y)) {
        const char* s = err ? proj_context_errno_string(d_->ctx.c, err) : nullptr;
        r.error = s && *s ? s : "the point cannot be transformed";
        return r;
    }
    r.ok = true;
    r.x = out.xyzt.x;
    r.y = out.xyzt.y;
    r.z = out.xyzt.z;
    return r;
}

bool PointTransformer::transformBounds(double xmin, double ymin, double xmax, double ymax, double& west,
                                       double& south, double& east, double& north) const {
    // Equal edges are allowed, so an extent may shrink to a line or a point; reversed edges are
    // refused.
    if (!d_->op || !finite(xmin) || !finite(ymin) || !finite(xmax) || !finite(ymax) || xmin > xmax || ymin > ymax)
        return false;
    // 21 points on each edge.
    double w = 0, s = 0, e = 0, n = 0;
    if (!proj_trans_bounds(d_->ctx.c, d_->op, PJ_FWD, xmin, ymin, xmax, ymax, &w, &s, &e, &n, 21)) return false;
    if (!finite(w) || !finite(s) || !finite(e) || !finite(n)) return false;
    // PROJ passes over edge points it cannot transform; a corner that
    // cannot be transformed means the extent cannot be either.
    for (double x : {xmin, xmax})
        for (double y : {ymin, ymax})
            if (!transform(x, y).ok) return false;
    // The outputs are written only after every test has passed, so on false the caller's values
    // are unchanged.
    west = w;
    south = s;
    east = e;
    north = n;
    return true;
}

PointResult transformPoint(const std::string& srcDef, const std::string& dstDef, double x, double y, double z) {
    PointTransformer t(srcDef, dstDef);
    return t.transform(x, y, z);
}

static CrsCheck checkCrsIn(const Ctx& ctx, const std::string& def) {
    CrsCheck r;
    if (trim(def).empty()) {
        r.error = "no definition";
        return r;
    }
    PJ* crs = proj_create(ctx.c, asCrs(def).c_str());
    if (!crs) {
        r.error = "PROJ cannot read \"" + trim(def) + "\"";
        std::string e = ctx.lastError();
        if (!e.empty()) r.error += ": " + e;
        return r;
    }
    PJ_TYPE t = proj_get_type(crs);
    // PROJ also reads texts that name other things, such as an ellipsoid or an operation.
    if (!isCrsType(t)) {
        proj_destroy(crs);
        r.error = "\"" + trim(def) + "\" is no coordinate system";
        return r;
    }
    r.ok = true;
    // A bound system wraps another one together with its shift to a reference system, as
    // "+towgs84" produces. Its own type does not tell whether it is geographic, so the wrapped
    // system is asked.
    if (t == PJ_TYPE_BOUND_CRS) {
        PJ* base = proj_get_source_crs(ctx.c, crs);
        r.geographic = base && geographicType(proj_get_type(base));
        if (base) proj_destroy(base);
    } else {
        r.geographic = geographicType(t);
    }
    proj_destroy(crs);
    return r;
}

CrsCheck checkCrs(const std::string& def) {
    Ctx ctx;
    return checkCrsIn(ctx, def);
}

bool isGeographic(const std::string& def) {
    CrsCheck c = checkCrs(def);
    return c.ok && c.geographic;
}

PointTextResult transformPointText(const PointTextInput& in) {
    PointTextResult r;
    // The lambda fills the shared result and returns a copy of it, so each failure can leave in
    // one statement.
    auto fail = [&r](const std::string& detail) {
        r.error = "Error in Transformation!";
        r.detail = detail;
        return r;
    };
    CrsCheck src = checkCrs(in.srcDef);
    if (!src.ok) return fail("source system: " + src.error);
    double x = 0, y = 0;
    // The kind of source decides how the texts are read, which is why it is checked here before
    // the transformer checks it again.
    if (src.geographic) {
        auto ax = DmsToDecimal(in.inX), ay = DmsToDecimal(in.inY);
        if (!ax) return fail("\"" + in.inX + "\" is no angle");
        if (!ay) return fail("\"" + in.inY + "\" is no angle");
        x = *ax;
        y = *ay;
    } else {
        if (!readPlainNumber(in.inX, x)) return fail("\"" + in.inX + "\" is no number");
        if (!readPlainNumber(in.inY, y)) return fail("\"" + in.inY + "\" is no number");
    }
    // The point goes in with height 1, and the resulting height is not handed back.
    PointResult p = transformPoint(in.srcDef, in.dstDef, x, y, 1.0);
    if (!p.ok) return fail(p.error);
    r.ok = true;
    r.x = p.x;
    r.y = p.y;
    r.outX = fmtG15(p.x);
    r.outY = fmtG15(p.y);
    return r;
}

} // namespace orv
