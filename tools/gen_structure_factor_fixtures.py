#!/usr/bin/python3
"""Writes the structure-factor and form-factor references used by the tests.

Run offline with Debian's python3 and python3-cctbx:
    /usr/bin/python3 tools/gen_structure_factor_fixtures.py
It writes into tests/data/model/:
  structure_factors_<name>.txt  for each structure below, every h k l with
                                d >= 1.0 Angstrom (000 excluded, systematic
                                absences included with F = 0), and the
                                structure factor for X-rays at 1.5406 Angstrom
                                with f'', the same with f'' = 0, and neutrons;
  form_factors.txt              the X-ray form factor of a few labels at
                                sin(theta)/lambda = 0 to 2 in steps of 0.1.
The structure factors follow the model's conventions: the resonant terms come
from the Henke tables at E = 12398.4 / lambda eV, the neutron f'' is the
imaginary scattering length, and site multiplicities (the model's dynamical
occupancy corrections) are found with a tolerance of 0.05 Angstrom.
Nothing is written unless every check below passes.
"""
import os

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import henke, neutron, xray_scattering

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "model")
WAVELENGTH = 1.5406
ENERGY = 12398.4 / WAVELENGTH
D_MIN = 1.0

# name: (space group, cell, [(label, element or ion, x, y, z, Biso)])
STRUCTURES = {
    "NaCl": ("F m -3 m", (5.6402, 5.6402, 5.6402, 90, 90, 90), [
        ("Na", "Na", 0, 0, 0, 1.6),
        ("Cl", "Cl", 0.5, 0.5, 0.5, 1.2)]),
    "rutile": ("P 42/m n m", (4.5937, 4.5937, 2.9587, 90, 90, 90), [
        ("Ti", "Ti", 0, 0, 0, 0.4),
        ("O", "O", 0.30478, 0.30478, 0, 0.6)]),
    "PbSO4": ("P n m a", (8.482, 5.398, 6.959, 90, 90, 90), [
        ("Pb", "Pb", 0.1876, 0.25, 0.1670, 1.4),
        ("S", "S", 0.0654, 0.25, 0.6845, 0.8),
        ("O1", "O", 0.9082, 0.25, 0.5950, 1.8),
        ("O2", "O", 0.1935, 0.25, 0.5432, 1.5),
        ("O3", "O", 0.0811, 0.0272, 0.8086, 1.4)]),
    # A made-up monoclinic structure: every atom in a general position, an ion
    # label and an absorbing neutron scatterer (Gd, imaginary length -13.82 fm).
    "monoclinic": ("P 1 21/c 1", (7.1, 9.3, 8.2, 90, 105.3, 90), [
        ("Gd1", "Gd", 0.123, 0.234, 0.345, 0.7),
        ("Fe1", "Fe3+", 0.412, 0.087, 0.198, 0.9),
        ("O1", "O2-", 0.301, 0.412, 0.089, 1.1),
        ("O2", "O", 0.187, 0.061, 0.402, 1.3),
        ("S1", "S", 0.655, 0.318, 0.271, 1.0)]),
}

# Values the tests repeat: (structure, radiation, h k l) -> F.
ANCHORS = {
    ("NaCl", "xray", (1, 1, 1)): complex(-18.7419, -2.2447),
    ("NaCl", "xray", (2, 0, 0)): complex(83.7610, 3.1551),
    ("NaCl", "neutron", (1, 1, 1)): complex(-23.2569, 0),
    ("NaCl", "neutron", (2, 0, 0)): complex(50.6976, 0),
    ("rutile", "xray", (1, 1, 0)): complex(38.0617, 3.7169),
    ("PbSO4", "xray", (2, 1, 0)): complex(-229.4313, -26.0477),
}

FORM_FACTOR_LABELS = ["H", "C", "O2-", "Si", "Fe3+", "Cu", "Pb", "U", "Cval"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def element_of(label):
    return label.rstrip("+-0123456789")


def structure(name, radiation, with_fdp):
    group, cell, atoms = STRUCTURES[name]
    symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    settings = crystal.special_position_settings(symmetry, min_distance_sym_equiv=0.05)
    scatterers = flex.xray_scatterer()
    for label, kind, x, y, z, biso in atoms:
        element = element_of(kind)
        if radiation == "xray":
            fp_fdp = henke.table(element).at_ev(ENERGY)
            fp, fdp = fp_fdp.fp(), fp_fdp.fdp()
            scattering_type = kind
        else:
            fp, fdp = 0.0, neutron.neutron_news_1992_table(element).bound_coh_scatt_length().imag
            scattering_type = element
        scatterers.append(xray.scatterer(
            label=label, site=(x, y, z), b=biso, scattering_type=scattering_type,
            fp=fp, fdp=fdp if with_fdp else 0.0))
    result = xray.structure(settings, scatterers)
    result.scattering_type_registry(table="wk1995" if radiation == "xray" else "neutron")
    return result


def all_indices(unit_cell):
    """Every h k l except 0 0 0 with d >= D_MIN, h slowest."""
    limits = unit_cell.max_miller_indices(D_MIN)
    indices = flex.miller_index()
    for h in range(-limits[0], limits[0] + 1):
        for k in range(-limits[1], limits[1] + 1):
            for l in range(-limits[2], limits[2] + 1):
                if (h, k, l) != (0, 0, 0) and unit_cell.d((h, k, l)) >= D_MIN:
                    indices.append((h, k, l))
    return indices


def structure_factors(xs, indices):
    """cctbx's direct sum; 0 for systematically absent reflections, which the
    direct sum does not handle (it multiplies by the number of centring
    translations instead of summing over them)."""
    sym = crystal.symmetry(unit_cell=xs.unit_cell(), space_group_info=xs.space_group_info())
    miller_set = miller.set(sym, indices, anomalous_flag=True)
    f = miller_set.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data()
    group = xs.space_group()
    return [0j if group.is_sys_absent(hkl) else value for hkl, value in zip(indices, f)]


def check_distances(name):
    """No two atoms of one element closer than 1 Angstrom, symmetry images included."""
    xs = structure(name, "xray", True)
    atoms = STRUCTURES[name][2]
    sites = xs.sites_frac()
    unit_cell = xs.unit_cell()
    shifts = [(a, b, c) for a in (-1, 0, 1) for b in (-1, 0, 1) for c in (-1, 0, 1)]
    for i in range(len(atoms)):
        for j in range(len(atoms)):
            if element_of(atoms[i][1]) != element_of(atoms[j][1]):
                continue
            for op in xs.space_group().all_ops():
                image = op * sites[j]
                for t in shifts:
                    d = unit_cell.distance(sites[i], [image[n] + t[n] for n in range(3)])
                    if i == j and d < 1e-6:
                        continue
                    check(d >= 1.0, "%s: %s and an image of %s are %.3f A apart"
                          % (name, atoms[i][0], atoms[j][0], d))


def check_monoclinic_is_general(xs):
    for scatterer in xs.scatterers():
        check(scatterer.multiplicity() == xs.space_group().order_z(),
              "monoclinic: %s is not in a general position" % scatterer.label)


def structure_factor_lines(name):
    xs_x = structure(name, "xray", True)
    indices = all_indices(xs_x.unit_cell())
    xray_fdp = structure_factors(xs_x, indices)
    xray_no_fdp = structure_factors(structure(name, "xray", False), indices)
    neutrons = structure_factors(structure(name, "neutron", True), indices)
    found = {}
    for hkl, fx, fx0, fn in zip(indices, xray_fdp, xray_no_fdp, neutrons):
        found[("xray", hkl)] = fx
        found[("neutron", hkl)] = fn
    for (structure_name, radiation, hkl), value in ANCHORS.items():
        if structure_name != name:
            continue
        got = found[(radiation, hkl)]
        check(abs(got.real - value.real) < 5e-5 and abs(got.imag - value.imag) < 5e-5,
              "%s %s F%s = %s, expected %s" % (name, radiation, hkl, got, value))
    if name == "monoclinic":
        check_monoclinic_is_general(xs_x)
    group, cell, atoms = STRUCTURES[name]
    lines = ["# %s, %s, cell %s" % (name, group, " ".join("%g" % v for v in cell)),
             "# atoms (label kind x y z Biso): " +
             "; ".join("%s %s %g %g %g %g" % a for a in atoms),
             "# written by tools/gen_structure_factor_fixtures.py from cctbx, direct summation;",
             "# X-ray at %.4f A with Henke f', f'' at 12398.4/lambda eV; neutron f'' = imaginary length"
             % WAVELENGTH,
             "# h k l  ReF(x) ImF(x)  ReF(x, f''=0) ImF(x, f''=0)  ReF(n) ImF(n)"]
    for hkl, fx, fx0, fn in zip(indices, xray_fdp, xray_no_fdp, neutrons):
        lines.append("%d %d %d  %.6f %.6f  %.6f %.6f  %.6f %.6f" % (
            hkl[0], hkl[1], hkl[2], fx.real, fx.imag, fx0.real, fx0.imag, fn.real, fn.imag))
    return lines


def form_factor_lines():
    lines = ["# X-ray form factor f(s), s = sin(theta)/lambda, from cctbx wk1995(label).fetch().at_stol(s);",
             "# H is cctbx's Hiso. Written by tools/gen_structure_factor_fixtures.py.",
             "# label f(0.0) f(0.1) ... f(2.0)"]
    for label in FORM_FACTOR_LABELS:
        gaussian = xray_scattering.wk1995("Hiso" if label == "H" else label).fetch()
        values = [gaussian.at_stol(0.1 * i) for i in range(21)]
        lines.append(label + " " + " ".join("%.7g" % v for v in values))
    return lines


def main():
    outputs = {}
    for name in STRUCTURES:
        check_distances(name)
        outputs["structure_factors_%s.txt" % name] = structure_factor_lines(name)
    outputs["form_factors.txt"] = form_factor_lines()
    if failures:
        for f in failures:
            print("FAILED:", f)
        raise SystemExit(1)
    for file_name, lines in outputs.items():
        with open(os.path.join(OUT_DIR, file_name), "w") as f:
            f.write("\n".join(lines) + "\n")
        print("wrote", file_name, len(lines), "lines")


if __name__ == "__main__":
    main()
