#!/usr/bin/python3
"""Writes the PbSO4 single-crystal reflection file that the single-crystal
tests import.

Run offline with Debian's python3 and python3-cctbx:
    /usr/bin/python3 tools/make_single_crystal_reference.py
It writes tests/data/single_crystal/PbSO4_hkl_iobs_sigma.txt in the
"HKL Iobs Sigma" format: HEADER_LINES comment lines, then one line
"H K L Iobs Sigma" per reflection, with Iobs = |F|^2 and Sigma = sqrt(Iobs),
8 significant digits. The reflections are every h k l of the full sphere
with sin(theta)/lambda up to 0.4 (all symmetry equivalents and Friedel
mates), systematic absences removed, ordered by h, k, l (the import sorts
them).

The structure factors come from cctbx by direct summation: WK1995 form
factors, Henke f' and f'' at E = 12398.4 / lambda eV for lambda = 1.5406
Angstrom, f'' kept, occupancy 1 (cctbx weighs atoms on special positions by
their site multiplicity, as the model's dynamical occupancy correction does).

Before writing, it checks the acentric anomalous values that the tests repeat
(alpha-quartz, P 32 2 1, where f'' breaks Friedel's law). Nothing is written
unless every check passes.
"""
import math
import os
import sys

from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import henke

OUT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
                        "single_crystal", "PbSO4_hkl_iobs_sigma.txt")
WAVELENGTH = 1.5406
ENERGY = 12398.4 / WAVELENGTH
MAX_SIN_THETA_OV_LAMBDA = 0.4
HEADER_LINES = 3

# name: (space group, cell, [(label, element, x, y, z, Biso)])
STRUCTURES = {
    "PbSO4": ("P n m a", (8.482, 5.398, 6.959, 90, 90, 90), [
        ("Pb", "Pb", 0.1876, 0.25, 0.1670, 1.4),
        ("S", "S", 0.0654, 0.25, 0.6845, 0.8),
        ("O1", "O", 0.9082, 0.25, 0.5950, 1.5),
        ("O2", "O", 0.1935, 0.25, 0.5432, 1.5),
        ("O3", "O", 0.0811, 0.0272, 0.8086, 1.5)]),
    "quartz": ("P 32 2 1", (4.9134, 4.9134, 5.4052, 90, 90, 120), [
        ("Si", "Si", 0.4697, 0, 2 / 3, 0.6),
        ("O", "O", 0.4135, 0.2669, 0.7858, 1.0)]),
}

# (structure, h k l): F, as the tests repeat them.
ANCHORS = {
    ("quartz", (1, 0, 1)): complex(-13.4833, 22.2108),
    ("quartz", (-1, 0, -1)): complex(-12.4935, -22.7823),
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def structure(name):
    group, cell, atoms = STRUCTURES[name]
    symmetry = crystal.symmetry(unit_cell=cell, space_group_symbol=group)
    settings = crystal.special_position_settings(symmetry, min_distance_sym_equiv=0.05)
    scatterers = flex.xray_scatterer()
    for label, element, x, y, z, biso in atoms:
        resonant = henke.table(element).at_ev(ENERGY)
        scatterers.append(xray.scatterer(
            label=label, site=(x, y, z), b=biso, scattering_type=element,
            fp=resonant.fp(), fdp=resonant.fdp()))
    result = xray.structure(settings, scatterers)
    result.scattering_type_registry(table="wk1995")
    return result


def structure_factors(xs, indices):
    miller_set = miller.set(xs.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=True)
    return list(miller_set.structure_factors_from_scatterers(xs, algorithm="direct").f_calc().data())


def check_anchors():
    for (name, hkl), expected in ANCHORS.items():
        got = structure_factors(structure(name), [hkl])[0]
        check(abs(got - expected) < 1e-4 * abs(expected),
              "%s F%s = %s, expected %s" % (name, hkl, got, expected))


def pbso4_lines():
    xs = structure("PbSO4")
    d_min = 1 / (2 * MAX_SIN_THETA_OV_LAMBDA)
    miller_set = miller.build_set(xs.crystal_symmetry(), anomalous_flag=True, d_min=d_min)
    miller_set = miller_set.remove_systematic_absences().expand_to_p1()
    indices = sorted(miller_set.indices())
    lines = []
    for hkl, f in zip(indices, structure_factors(xs, indices)):
        stol = 1 / (2 * xs.unit_cell().d(hkl))
        # Clear of the limit, so that single precision cannot move a reflection across it.
        check(abs(stol - MAX_SIN_THETA_OV_LAMBDA) > 1e-5, "%s lies on the limit" % (hkl,))
        intensity = abs(f) ** 2
        check(intensity > 0, "%s has no intensity" % (hkl,))
        lines.append("%d %d %d %.8g %.8g" % (hkl + (intensity, math.sqrt(intensity))))
    header = ["# PbSO4, P n m a, 8.482 5.398 6.959; |F|^2 from cctbx (WK1995, Henke f' f'', 1.5406 A)",
              "# %d reflections with sin(theta)/lambda <= %g, the full sphere" % (
                  len(lines), MAX_SIN_THETA_OV_LAMBDA),
              "# H K L Iobs Sigma; written by tools/make_single_crystal_reference.py"]
    assert len(header) == HEADER_LINES
    return header + lines


def main():
    check_anchors()
    lines = pbso4_lines()
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    os.makedirs(os.path.dirname(OUT_FILE), exist_ok=True)
    with open(OUT_FILE, "w") as out:
        out.write("\n".join(lines) + "\n")
    print("wrote %s (%d reflections)" % (OUT_FILE, len(lines) - HEADER_LINES))


if __name__ == "__main__":
    main()
