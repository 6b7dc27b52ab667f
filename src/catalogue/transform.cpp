#include "transform.h"

#include <proj.h>

#include <cmath>

namespace orv {

namespace {
std::string asCrs(const std::string& def) {
    if (def.find("+proj=") != std::string::npos && def.find("+type=crs") == std::string::npos)
        return def + " +type=crs";
    return def;
}

struct Ctx {
    PJ_CONTEXT* c = proj_context_create();
    ~Ctx() { proj_context_destroy(c); }
};
} // namespace

bool isGeographic(const std::string& def) {
    Ctx ctx;
    PJ* crs = proj_create(ctx.c, asCrs(def).c_str());
    if (!crs) return false;
    PJ* base = crs;
    if (proj_get_type(crs) == PJ_TYPE_BOUND_CRS) base = proj_get_source_crs(ctx.c, crs);
    PJ_TYPE t = base ? proj_get_type(base) : PJ_TYPE_UNKNOWN;
    bool geo = t == PJ_TYPE_GEOGRAPHIC_2D_CRS || t == PJ_TYPE_GEOGRAPHIC_3D_CRS || t == PJ_TYPE_GEOGRAPHIC_CRS;
    if (base != crs) proj_destroy(base);
    proj_destroy(crs);
    return geo;
}

PointResult transformPoint(const std::string& srcDef, const std::string& dstDef, double x, double y, double z) {
    PointResult r;
    Ctx ctx;
    proj_log_level(ctx.c, PJ_LOG_NONE);
    PJ* p = proj_create_crs_to_crs(ctx.c, asCrs(srcDef).c_str(), asCrs(dstDef).c_str(), nullptr);
    if (!p) {
        r.error = proj_context_errno_string(ctx.c, proj_context_errno(ctx.c));
        return r;
    }
    PJ* norm = proj_normalize_for_visualization(ctx.c, p);
    proj_destroy(p);
    if (!norm) {
        r.error = "cannot set up the transformation";
        return r;
    }
    PJ_COORD c = proj_coord(x, y, z, 0);
    PJ_COORD out = proj_trans(norm, PJ_FWD, c);
    int err = proj_errno(norm);
    proj_destroy(norm);
    if (err != 0 || out.xyzt.x == HUGE_VAL || out.xyzt.y == HUGE_VAL) {
        r.error = err ? proj_context_errno_string(ctx.c, err) : "the point cannot be transformed";
        return r;
    }
    r.ok = true;
    r.x = out.xyzt.x;
    r.y = out.xyzt.y;
    r.z = out.xyzt.z;
    return r;
}

} // namespace orv
