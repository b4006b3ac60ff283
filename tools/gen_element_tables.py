#!/usr/bin/python3
"""Writes the element and scattering-factor tables as C++ source.

Output (paths relative to the repository root):
  src/model/ElementTablesData.cpp    the element, form-factor, neutron-length,
                                     radius and Henke tables
  tests/data/anomalous_reference.txt f' and f'' from cctbx's own Henke
                                     interpolation, for the tests

Run with Debian's python3, which sees python3-cctbx and python3-periodictable:
  /usr/bin/python3 tools/gen_element_tables.py
It also compiles tools/henke_dump.cpp against libcctbx-dev (g++, -lcctbx),
because cctbx's Python interface only interpolates the Henke tables.
Nothing is written unless every check below passes. The output is
deterministic: running the script again reproduces it byte for byte.
"""

import os
import struct
import subprocess
import sys
import tempfile

from cctbx.eltbx import henke, icsd_radii, neutron, tiny_pse, xray_scattering
import periodictable

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DATA_CPP = os.path.join(ROOT, "src", "model", "ElementTablesData.cpp")
REFERENCE = os.path.join(ROOT, "tests", "data", "anomalous_reference.txt")

# The Waasmaier-Kirfel ions, in the order the form-factor table lists them.
IONS = """H1- Li1+ Be2+ Cval O1- O2- F1- Na1+ Mg2+ Al3+ Sival Si4+ Cl1- K1+ Ca2+
Sc3+ Ti2+ Ti3+ Ti4+ V2+ V3+ V5+ Cr2+ Cr3+ Mn2+ Mn3+ Mn4+ Fe2+ Fe3+ Co2+ Co3+
Ni2+ Ni3+ Cu1+ Cu2+ Zn2+ Ga3+ Ge4+ Br1- Rb1+ Sr2+ Y3+ Zr4+ Nb3+ Nb5+ Mo3+ Mo5+
Mo6+ Ru3+ Ru4+ Rh3+ Rh4+ Pd2+ Pd4+ Ag1+ Ag2+ Cd2+ In3+ Sn2+ Sn4+ Sb3+ Sb5+ I1-
Cs1+ Ba2+ La3+ Ce3+ Ce4+ Pr3+ Pr4+ Nd3+ Pm3+ Sm3+ Eu2+ Eu3+ Gd3+ Tb3+ Dy3+ Ho3+
Er3+ Tm3+ Yb2+ Yb3+ Lu3+ Hf4+ Ta5+ W6+ Os4+ Ir3+ Ir4+ Pt2+ Pt4+ Au1+ Au3+ Hg1+
Hg2+ Tl1+ Tl3+ Pb2+ Pb4+ Bi3+ Bi5+ Ra2+ Ac3+ Th4+ U3+ U4+ U6+ Np3+ Np4+ Np6+
Pu3+ Pu4+ Pu6+""".split()

# Elements beyond the Waasmaier-Kirfel fits: rows of zeros mark missing data.
NO_FORM_FACTOR = ["Es", "Fm", "Md", "No", "Lr"]

# Published values that the tables must reproduce, as printed: each must agree
# to half a unit in its last printed digit.
KNOWN_FORM_FACTORS = {  # a1..a5 b1..b5 c
    "H": "0.413048 0.294953 0.187491 0.080701 0.023736 "
         "15.5699 32.3985 5.7114 61.8899 1.33412 0.000049",
    "C": "2.65751 1.07808 1.49091 -4.24107 0.713791 "
         "14.7808 0.776775 42.0868 -0.000294 0.239535 4.29798",
    "Fe3+": "9.72164 63.4038 2.14135 2.62927 7.03385 "
            "4.8693 0.000293 4.8676 13.5391 0.33852 -61.9307",
}
KNOWN_NEUTRON = {  # real, imaginary, absorption
    "H": "-3.739 0 0.3326", "D": "6.671 0 0.000519", "B": "5.3 -0.213 767",
    "C": "6.646 0 0.0035", "Fe": "9.45 0 2.56", "Gd": "6.5 -13.82 49700",
}
KNOWN_RADII = {
    "H": "0.78", "H1+": "-0.38", "H1-": "1.4", "D": "0.78", "C": "0.86", "C4+": "-0.08",
    "N": "0.8", "O": "0.66", "O2-": "1.21", "Fe": "1.27", "Fe2+": "0.61", "Fe3+": "0.49",
    "Cu": "1.28", "Gd": "1.8", "U": "1.55", "Lr": "1.42", "He": "1.0", "Ne": "1.0", "Ar": "1.0",
}
KNOWN_HENKE_8048 = {"C": "6.01917 0.00959775", "Fe": "24.8562 3.20844", "Cu": "27.0246 0.607548"}

# Elements whose Henke tables are checked against cctbx's interpolation; "D"
# is looked up in the hydrogen table.
REFERENCE_ELEMENTS = ["H", "C", "O", "Si", "Fe", "Cu", "Gd", "Pb", "U", "D"]
REFERENCE_RANGE = (30.0, 29900.0)
REFERENCE_COUNT = 20

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def agrees(values, printed):
    """True when each value rounds to its printed number (half a unit in the last digit)."""
    texts = printed.split()
    if len(texts) != len(values):
        return False
    for value, text in zip(values, texts):
        decimals = len(text.split(".")[1]) if "." in text else 0
        if abs(value - float(text)) > 0.5 * 10.0 ** -decimals * (1 + 1e-6):
            return False
    return True


def f32(value):
    """The float nearest to value, as a Python float."""
    return struct.unpack("f", struct.pack("f", value))[0]


def num(value):
    """A float written so that it reads back as the same float."""
    return "%.9g" % f32(value)


def element_rows():
    rows = [(e.atomic_number(), e.symbol(), e.name(), e.weight())
            for e in tiny_pse.table_iterator()]
    check(len(rows) == 104, "element table: %d rows" % len(rows))
    check([r[1] for r in rows[:3]] == ["H", "D", "He"] and rows[1][3] == 2.0,
          "element table does not start H, D (mass 2), He")
    check([r[0] for r in rows[2:]] == list(range(2, 104)),
          "element table: He ... Lr not in order of atomic number")
    return rows


def form_factor(entry):
    g = entry.fetch()
    return list(g.array_of_a()), list(g.array_of_b()), g.c()


def dabax_hydrogen():
    path = os.path.join(os.path.dirname(periodictable.__file__), "xsf", "f0_WaasKirf.dat")
    with open(path) as f:
        lines = f.read().split("\n")
    start = next(i for i, l in enumerate(lines) if l.split()[:3] == ["#S", "1", "H"])
    values = [float(v) for v in lines[start + 3].split()]  # a1..a5 c b1..b5
    return values[0:5], values[6:11], values[5]


def form_factor_rows(elements):
    entries = {e.label(): e for e in xray_scattering.wk1995_iterator()}
    labels = [e.label() for e in xray_scattering.wk1995_iterator()]
    check(len(labels) == 213, "wk1995: %d labels" % len(labels))
    # cctbx's "H" is a different fit; the published hydrogen row is "Hiso".
    hydrogen = form_factor(entries["Hiso"])
    neutral = [("H", hydrogen), ("D", hydrogen)]
    for symbol in [e[1] for e in elements[2:]]:
        if symbol in NO_FORM_FACTOR:
            continue
        check(symbol in entries, "wk1995 lacks %s" % symbol)
        neutral.append((symbol, form_factor(entries[symbol])))
    check(len(neutral) == 99 and neutral[-1][0] == "Cf", "neutral form factors: H ... Cf")
    cctbx_ions = [l for l in labels if l not in ("H", "Hiso") and l not in [n[0] for n in neutral]]
    check(cctbx_ions == IONS, "wk1995 ions differ from the expected list or order")
    ions = [(label, form_factor(entries[label])) for label in IONS]
    zeros = [(symbol, ([0.0] * 5, [0.0] * 5, 0.0)) for symbol in NO_FORM_FACTOR]
    rows = neutral + ions + zeros
    check(len(rows) == 218, "form factors: %d rows" % len(rows))

    dabax = dabax_hydrogen()
    check([f32(v) for v in dabax[0]] == [f32(v) for v in hydrogen[0]] and
          [f32(v) for v in dabax[1]] == [f32(v) for v in hydrogen[1]] and
          f32(dabax[2]) == f32(hydrogen[2]), "hydrogen differs from the DABAX H row")
    table = dict(rows)
    for label, printed in KNOWN_FORM_FACTORS.items():
        a, b, c = table[label]
        check(agrees(a + b + [c], printed), "form factor of %s differs from the published row" % label)
    return rows


def neutron_rows():
    rows = []
    for e in neutron.neutron_news_1992_table_iterator():
        label = e.label()
        if "+" in label or "-" in label:
            continue
        length = e.bound_coh_scatt_length()
        rows.append((label, length.real, length.imag, e.abs_cross_sect()))
    check(len(rows) == 86, "neutron lengths: %d rows" % len(rows))
    check([r[0] for r in rows[:3]] == ["H", "D", "He"] and [r[0] for r in rows[-3:]] == ["Bi", "Th", "U"],
          "neutron lengths do not run H, D, He ... Bi, Th, U")
    table = {r[0]: r[1:] for r in rows}
    for label, printed in KNOWN_NEUTRON.items():
        check(agrees(table[label], printed),
              "neutron row of %s differs from the published row" % label)
    return rows


def radius_rows():
    rows = [(e.label(), e.radius()) for e in icsd_radii.table_iterator()]
    check(len(rows) == 442, "radii: %d rows" % len(rows))
    table = dict(rows)
    for label, printed in KNOWN_RADII.items():
        check(label in table and agrees([table[label]], printed), "radius of %s" % label)
    return rows


def henke_tables():
    labels = [t.label() for t in henke.table_iterator()]
    check(len(labels) == 92 and labels[0] == "H" and labels[-1] == "U", "Henke tables: H ... U")
    with tempfile.TemporaryDirectory() as tmp:
        dumper = os.path.join(tmp, "henke_dump")
        subprocess.run(["g++", "-std=c++17", "-O1", "-o", dumper,
                        os.path.join(ROOT, "tools", "henke_dump.cpp"),
                        "-Wl,--no-as-needed", "-lcctbx"], check=True)
        out = subprocess.run([dumper] + [l.lower() for l in labels], check=True,
                             capture_output=True, text=True).stdout.split("\n")
    tables = []
    line = 0
    for label in labels:
        symbol, count = out[line].split()
        check(symbol == label.lower(), "Henke dump out of order at %s" % label)
        points = [tuple(f32(float(v)) for v in l.split()) for l in out[line + 1:line + 1 + int(count)]]
        line += 1 + int(count)
        energies = [p[0] for p in points]
        check(energies[0] == 10 and energies[-1] == 30000 and
              all(b > a for a, b in zip(energies, energies[1:])),
              "Henke %s: energies do not rise from 10 to 30000 eV" % label)
        tables.append((label, points))
    table = dict(tables)
    check(len(table["Fe"]) == 504, "Henke Fe: %d rows" % len(table["Fe"]))
    for label, printed in KNOWN_HENKE_8048.items():
        point = [p for p in table[label] if p[0] == f32(8048.79)]
        check(len(point) == 1 and agrees(point[0][1:], printed),
              "Henke %s at 8048.79 eV differs from the published row" % label)
    return tables


def reference_energies(points):
    """REFERENCE_COUNT table energies and as many midpoints, spread over the range."""
    low, high = REFERENCE_RANGE
    inside = [i for i in range(len(points) - 1)
              if low <= points[i][0] and points[i + 1][0] <= high]
    picks = [inside[round(k * (len(inside) - 1) / (REFERENCE_COUNT - 1))] for k in range(REFERENCE_COUNT)]
    grid = [points[i][0] for i in picks]
    middle = [f32((points[i][0] + points[i + 1][0]) / 2) for i in picks]
    return grid + middle


def write_reference(tables):
    table = dict(tables)
    lines = ["# label energy(eV) f' f'' from cctbx eltbx.henke table(label).at_ev(energy);",
             "# D is looked up in the hydrogen table. Written by tools/gen_element_tables.py."]
    for label in REFERENCE_ELEMENTS:
        source = "H" if label == "D" else label
        cctbx_table = henke.table(source)
        for energy in reference_energies(table[source]):
            value = cctbx_table.at_ev(energy)
            check(value.is_valid(), "cctbx gives no value for %s at %s eV" % (label, energy))
            lines.append("%s %s %s %s" % (label, num(energy), num(value.fp()), num(value.fdp())))
    return "\n".join(lines) + "\n"


def c_string(text):
    return '"%s"' % text


def write_data(elements, form_factors, neutrons, radii, tables):
    out = []
    w = out.append
    w("// Generated by tools/gen_element_tables.py; do not edit.")
    w("// Regenerate with: /usr/bin/python3 tools/gen_element_tables.py")
    w("// Sources, as digitised in cctbx (python3-cctbx, libcctbx-dev; BSD-style licence):")
    w("//   elements: cctbx eltbx.tiny_pse (symbol, name, atomic mass);")
    w("//   form factors: D. Waasmaier & A. Kirfel, Acta Cryst. A51 (1995) 416,")
    w("//     cctbx eltbx.xray_scattering.wk1995 (hydrogen from its \"Hiso\" entry);")
    w("//   neutron lengths: V. F. Sears, Neutron News 3 (1992) 26,")
    w("//     cctbx eltbx.neutron.neutron_news_1992_table;")
    w("//   radii: cctbx eltbx.icsd_radii;")
    w("//   resonant terms: B. L. Henke, E. M. Gullikson & J. C. Davis,")
    w("//     At. Data Nucl. Data Tables 54 (1993) 181, cctbx eltbx.henke table_data.")
    w('#include "model/ElementTables.h"')
    w("")
    w("namespace Tessera {")
    w("")
    w("constinit const ElementRow ElementTable[] = {")
    for z, symbol, name, mass in elements:
        w("    {%d, %s, %s, %s}," % (z, c_string(symbol), c_string(name), num(mass)))
    w("    {0, nullptr, nullptr, 0},")
    w("};")
    w("")
    w("constinit const FormFactor5GRow FormFactor5GTable[] = {")
    for label, (a, b, c) in form_factors:
        w("    {%s, {%s}, {%s}, %s}," % (c_string(label), ", ".join(num(v) for v in a),
                                       ", ".join(num(v) for v in b), num(c)))
    w("    {nullptr, {0, 0, 0, 0, 0}, {0, 0, 0, 0, 0}, 0},")
    w("};")
    w("")
    w("constinit const NeutronLengthRow NeutronLengthTable[] = {")
    for label, real, imag, absorption in neutrons:
        w("    {%s, %s, %s, %s}," % (c_string(label), num(real), num(imag), num(absorption)))
    w("    {nullptr, 0, 0, 0},")
    w("};")
    w("")
    w("constinit const AtomRadiusRow AtomRadiusTable[] = {")
    for label, radius in radii:
        w("    {%s, %s}," % (c_string(label), num(radius)))
    w("    {nullptr, 0},")
    w("};")
    w("")
    w("namespace {")
    for label, points in tables:
        w("")
        w("constinit const AnomalousPoint Henke%s[] = {" % label)
        for energy, f1, f2 in points:
            w("    {%s, %s, %s}," % (num(energy), num(f1), num(f2)))
        w("    {0, 0, 0},")
        w("};")
    w("")
    w("}  // namespace")
    w("")
    w("constinit const AnomalousTableRow AnomalousTables[] = {")
    for label, _ in tables:
        w("    {%s, Henke%s}," % (c_string(label), label))
    w("    {nullptr, nullptr},")
    w("};")
    w("")
    w("}  // namespace Tessera")
    return "\n".join(out) + "\n"


def main():
    elements = element_rows()
    form_factors = form_factor_rows(elements)
    neutrons = neutron_rows()
    radii = radius_rows()
    tables = henke_tables()
    reference = write_reference(tables)
    if failures:
        for message in failures:
            print("check failed: " + message, file=sys.stderr)
        print("nothing written", file=sys.stderr)
        return 1
    data = write_data(elements, form_factors, neutrons, radii, tables)
    for path, text in ((DATA_CPP, data), (REFERENCE, reference)):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        print("wrote " + os.path.relpath(path, ROOT))
    return 0


if __name__ == "__main__":
    sys.exit(main())
