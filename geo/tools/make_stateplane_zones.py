#!/usr/bin/python3
"""Writes the state-plane zone outlines that the program finds zones with.

Each zone's outline is its EPSG area of use (from PROJ's database) clipped to
its state's outline (from the Digital Chart of the World of Debian's gmt-dcw
package). Inside a state split into several zones the areas of use are
bounding boxes and overlap; the program takes the first zone listed that
contains a point, so the order below matters and is kept as it is.

Run by hand (its output is committed):
    /usr/bin/python3 geo/tools/make_stateplane_zones.py geo/resources/stateplane.geojson
Needs the Debian packages gmt-dcw, proj-data, python3-h5py and python3-shapely.
"""

import json
import re
import sqlite3
import sys

import h5py
import numpy
from shapely.geometry import MultiPolygon, Polygon, box
from shapely.geometry import shape as as_shape
from shapely.ops import unary_union

DCW_FILE = "/usr/share/gmt-dcw/dcw-gmt.nc"
PROJ_DB = "/usr/share/proj/proj.db"
# About 400 m: enough to tell zones apart, small enough for a ~1 MB resource.
SIMPLIFY_DEGREES = 0.004
DECIMALS = 4
# Islets below about 0.1 square kilometres are left out.
SMALLEST_AREA = 1e-5

# EPSG code, zone name and state FIPS code, in the order zones are tested.
ZONES = """
26961 HI_1 15, 26962 HI_2 15, 26963 HI_3 15, 26964 HI_4 15, 26965 HI_5 15, 26936 AK_6 02, 26937 AK_7 02,
26939 AK_9 02, 26940 AK_10 02, 26931 AK_1 02, 26934 AK_4 02, 26933 AK_3 02, 26932 AK_2 02, 26935 AK_5 02,
26938 AK_8 02, 26973 IN_E 18, 26974 IN_W 18, 26975 IA_N 19, 26976 IA_S 19, 26977 KS_N 20, 26948 AZ_E 04,
26978 KS_S 20, 26949 AZ_C 04, 2205 KY_N 21, 26950 AZ_W 04, 26980 KY_S 21, 26951 AR_N 05, 26981 LA_N 22,
26952 AR_S 05, 26982 LA_S 22, 26941 CA_1 06, 26942 CA_2 06, 26983 ME_E 23, 26943 CA_3 06, 26984 ME_W 23,
26944 CA_4 06, 26985 MD 24, 26945 CA_5 06, 26946 CA_6 06, 26987 MA_I 25, 26953 CO_N 08, 26954 CO_C 08,
26955 CO_S 08, 26988 MI_N 26, 26956 CT 09, 26989 MI_C 26, 26957 DE 10, 26990 MI_S 26, 26960 FL_N 12,
26991 MN_N 27, 26958 FL_E 12, 26992 MN_C 27, 26959 FL_W 12, 26993 MN_S 27, 26966 GA_E 13, 26994 MS_E 28,
26967 GA_W 13, 26995 MS_W 28, 26996 MO_E 29, 26997 MO_C 29, 26998 MO_W 29, 32134 SD_N 46, 32135 SD_S 46,
32136 TN 47, 32100 MT 30, 32137 TX_N 48, 32138 TX_NC 48, 32139 TX_C 48, 32104 NE 31, 32140 TX_SC 48,
32107 NV_E 32, 32141 TX_S 48, 32108 NV_C 32, 32142 UT_N 49, 32109 NV_W 32, 32143 UT_C 49, 32110 NH 33,
32144 UT_S 49, 32111 NJ 34, 32145 VT 50, 32112 NM_E 35, 32146 VA_N 51, 32113 NM_C 35, 32147 VA_S 51,
32114 NM_W 35, 32148 WA_N 53, 32115 NY_E 36, 32116 NY_C 36, 32150 WV_N 54, 32117 NY_W 36, 32151 WV_S 54,
32118 NY_LI 36, 32152 WI_N 55, 32119 NC 37, 32120 ND_N 38, 32154 WI_S 55, 32121 ND_S 38, 32155 WY_E 56,
32122 OH_N 39, 32156 WY_EC 56, 32123 OH_S 39, 32124 OK_N 40, 32157 WY_WC 56, 32125 OK_S 40, 32126 OR_N 41,
32158 WY_W 56, 32127 OR_S 41, 32128 PA_N 42, 32129 PA_S 42, 32130 RI 44, 32133 SC 45, 26929 AL_E 01,
26930 AL_W 01, 26968 ID_E 16, 26969 ID_C 16, 26970 ID_W 16, 26971 IL_E 17, 32149 WA_S 53, 32153 WI_C 55,
26986 MA_M 25, 26972 IL_W 17, 4414 GUAM 60, 2866 PRVI 72, 2866 PRVI 78, 3102 AS 60, 26985 MD 11
"""

STATE_BY_FIPS = {
    "01": "USAL", "02": "USAK", "04": "USAZ", "05": "USAR", "06": "USCA", "08": "USCO", "09": "USCT",
    "10": "USDE", "11": "USDC", "12": "USFL", "13": "USGA", "15": "USHI", "16": "USID", "17": "USIL",
    "18": "USIN", "19": "USIA", "20": "USKS", "21": "USKY", "22": "USLA", "23": "USME", "24": "USMD",
    "25": "USMA", "26": "USMI", "27": "USMN", "28": "USMS", "29": "USMO", "30": "USMT", "31": "USNE",
    "32": "USNV", "33": "USNH", "34": "USNJ", "35": "USNM", "36": "USNY", "37": "USNC", "38": "USND",
    "39": "USOH", "40": "USOK", "41": "USOR", "42": "USPA", "44": "USRI", "45": "USSC", "46": "USSD",
    "47": "USTN", "48": "USTX", "49": "USUT", "50": "USVT", "51": "USVA", "53": "USWA", "54": "USWV",
    "55": "USWI", "56": "USWY", "72": "PR", "78": "VI",
}
# State code 60 serves two territories; the zone name tells which.
TERRITORY_BY_ZONE = {"GUAM": "GU", "AS": "AS"}


def zones():
    for entry in ZONES.replace("\n", " ").split(","):
        epsg, name, state = entry.split()
        yield epsg, name, state


def dcw_outline(dcw, key):
    """The outline of a country or state as one (multi)polygon, longitudes in -180..180."""
    lon_raw = dcw[key + "_lon"][:]
    lat_raw = dcw[key + "_lat"][:]
    lon_attrs = dcw[key + "_lon"].attrs
    lat_attrs = dcw[key + "_lat"].attrs
    lon = lon_attrs["min"][0] + lon_raw.astype(numpy.float64) / lon_attrs["scale"][0]
    lat = lat_attrs["min"][0] + lat_raw.astype(numpy.float64) / lat_attrs["scale"][0]
    lon = numpy.where(lon > 180.0, lon - 360.0, lon)
    # Each segment starts with a marker of 65535 in the longitudes.
    starts = list(numpy.where(lon_raw == 65535)[0]) + [len(lon_raw)]
    polygons = []
    for begin, end in zip(starts[:-1], starts[1:]):
        ring = list(zip(lon[begin + 1:end], lat[begin + 1:end]))
        if len(ring) >= 3:
            polygon = Polygon(ring).buffer(0)
            if not polygon.is_empty:
                polygons.append(polygon)
    return unary_union(polygons).simplify(SIMPLIFY_DEGREES, preserve_topology=True).buffer(0)


def area_of_use(db, epsg):
    """The union of a system's areas of use; boxes across 180 degrees are split."""
    rows = db.execute(
        "select e.south_lat, e.north_lat, e.west_lon, e.east_lon from usage u join extent e"
        " on u.extent_auth_name = e.auth_name and u.extent_code = e.code"
        " where u.object_table_name = 'projected_crs' and u.object_auth_name = 'EPSG' and u.object_code = ?",
        (epsg,)).fetchall()
    if not rows:
        raise SystemExit("no area of use for EPSG:" + epsg)
    boxes = []
    for south, north, west, east in rows:
        if west <= east:
            boxes.append(box(west, south, east, north))
        else:
            boxes.append(box(west, south, 180.0, north))
            boxes.append(box(-180.0, south, east, north))
    return unary_union(boxes)


def fips_zone(db, epsg):
    """The FIPS zone number named in the ESRI name of the system, or None."""
    rows = db.execute(
        "select alt_name from alias_name where table_name = 'projected_crs' and auth_name = 'EPSG'"
        " and code = ? and source = 'ESRI'", (epsg,)).fetchall()
    for (name,) in rows:
        match = re.search(r"_FIPS_(\d{3,4})", name)
        if match and "StatePlane_Puerto_Rico" not in name:
            return match.group(1)
    return None


def ring_coordinates(polygon, decimals):
    return [[round(x, decimals), round(y, decimals)] for x, y in polygon.exterior.coords]


def geometry_with(polygons, decimals):
    if len(polygons) == 1:
        return {"type": "Polygon", "coordinates": [ring_coordinates(polygons[0], decimals)]}
    return {"type": "MultiPolygon", "coordinates": [[ring_coordinates(p, decimals)] for p in polygons]}


def geometry_of(shape):
    polygons = [shape] if isinstance(shape, Polygon) else [g for g in getattr(shape, "geoms", []) if isinstance(g, Polygon)]
    polygons = [p for p in polygons if not p.is_empty and p.area >= SMALLEST_AREA]
    if not polygons:
        return None
    # Rounding can make a ring cross itself or two parts overlap, which the
    # program's point test would then refuse to answer for; such a zone keeps
    # more digits.
    for decimals in (DECIMALS, 7):
        geometry = geometry_with(polygons, decimals)
        if as_shape(geometry).is_valid:
            return geometry
    raise SystemExit("cannot write a valid outline")


def main(output):
    dcw = h5py.File(DCW_FILE, "r")
    db = sqlite3.connect(PROJ_DB)
    outlines = {}
    lines = []
    for epsg, name, state in zones():
        key = TERRITORY_BY_ZONE.get(name, STATE_BY_FIPS.get(state))
        if key not in outlines:
            outlines[key] = dcw_outline(dcw, key)
        geometry = geometry_of(outlines[key].intersection(area_of_use(db, epsg)))
        if geometry is None:
            raise SystemExit("zone %s %s has no land inside its area of use" % (epsg, name))
        feature = {
            "type": "Feature",
            "properties": {"EPSG": epsg, "FIPSZONE83": fips_zone(db, epsg), "ZONENAME83": name, "STATEFP": state},
            "geometry": geometry,
        }
        lines.append(json.dumps(feature, separators=(",", ":")))
    with open(output, "w", encoding="ascii", newline="\n") as out:
        out.write('{"type":"FeatureCollection","features":[\n')
        out.write(",\n".join(lines))
        out.write("\n]}\n")
    print("wrote %d zones to %s" % (len(lines), output))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        raise SystemExit("usage: make_stateplane_zones.py OUTPUT.geojson")
    main(sys.argv[1])
