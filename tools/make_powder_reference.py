#!/usr/bin/python3
"""Writes the calculated PbSO4 powder pattern that the diffraction-phase tests
compare with.

Run offline with Debian's python3, python3-cctbx and python3-numpy:
    /usr/bin/python3 tools/make_powder_reference.py
It writes tests/data/powder/PbSO4_calc.txt: two whitespace-separated
columns, 2theta in degrees and the calculated intensity, one line per point of
the grid 10 to 60 degrees in steps of 0.02 degree.

The structure factors, multiplicities and Bragg angles come from cctbx (direct
summation; WK1995 form factors plus the Henke f' at E = 12398.4 / lambda eV,
f'' left out, occupancy 1, monochromatic X-rays of 1.5406 Angstrom). The
pattern itself is built here with numpy, independently of the C++ code, by the
program's rules for a phase with its default profile:
  - intensity |F|^2 m / (sin theta sin 2theta) (1 + cos^2 2theta) / 2
    (Lorentz, slit aperture, polarization of an unpolarized beam);
  - FWHM^2 = U theta^2 + V theta + W with U = V = 0, W = 3e-5 (radians),
    pseudo-Voigt with eta = 0.5, rows of 2w + 1 points, w from the FWHM at the
    Bragg angle of one step beyond the last point and a cut-off of 5 FWHM;
  - each row sampled at the grid's offsets from the peak (the peak's distance
    d beyond the point at or below it is kept), placed from that point - w;
  - reflections within 1e-4 rad of theta of a group's first one drawn as one
    peak with the first one's row.
Before writing, it checks the anchor values that the tests repeat and that no
two reflections of different d lie so close in theta (1e-6 rad) that single
precision could swap them, or so close to the grouping distance that it could
group them differently. (Within 2e-4 rad there is one pair, 1 1 4 and 2 2 3,
7.8e-5 rad apart: grouped, well clear of both margins.) Nothing is written
unless every check passes.
"""
import math
import os
import sys

import numpy as np
from cctbx import crystal, miller, xray
from cctbx.array_family import flex
from cctbx.eltbx import henke

OUT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
                        "powder", "PbSO4_calc.txt")
WAVELENGTH = 1.5406
ENERGY = 12398.4 / WAVELENGTH

# The grid as the test builds it, in single precision.
TWO_THETA_MIN = float(np.float32(10 * math.pi / 180))
STEP = float(np.float32(0.02 * math.pi / 180))
POINT_COUNT = 2501

PROFILE_W = 3e-5
ETA = 0.5
CUTOFF = 5.0
GROUPING = 1e-4
# Single-precision angles differ from these by about 1e-7 rad; pairs of
# reflections whose order or grouping could change by more than that are refused.
MARGIN = 1e-6

# name: (space group, cell, [(element, x, y, z, Biso)])
STRUCTURES = {
    "Si": ("F d -3 m:1", (5.4309,) * 3 + (90, 90, 90), [("Si", 0, 0, 0, 0.47)]),
    "NaCl": ("F m -3 m", (5.6402,) * 3 + (90, 90, 90),
             [("Na", 0, 0, 0, 1.6), ("Cl", 0.5, 0.5, 0.5, 1.2)]),
    "rutile": ("P 42/m n m", (4.5937, 4.5937, 2.9587, 90, 90, 90),
               [("Ti", 0, 0, 0, 0.4), ("O", 0.30478, 0.30478, 0, 0.6)]),
    "corundum": ("R -3 c:H", (4.7589, 4.7589, 12.991, 90, 90, 120),
                 [("Al", 0, 0, 0.35216, 0.3), ("O", 0.30624, 0, 0.25, 0.35)]),
    "PbSO4": ("P n m a", (8.482, 5.398, 6.959, 90, 90, 90), [
        ("Pb", 0.1876, 0.25, 0.1670, 1.4),
        ("S", 0.0654, 0.25, 0.6845, 0.8),
        ("O", 0.9082, 0.25, 0.5950, 1.8),
        ("O", 0.1935, 0.25, 0.5432, 1.5),
        ("O", 0.0811, 0.0272, 0.8086, 1.4)]),
    "quartz": ("P 32 2 1", (4.9134, 4.9134, 5.4052, 90, 90, 120),
               [("Si", 0.4697, 0, 2 / 3, 0.6), ("O", 0.4135, 0.2669, 0.7858, 1.0)]),
}

# (structure, h k l): (2theta in degrees, |F|^2, multiplicity, LP), as the
# tests repeat them.
ANCHORS = {
    ("Si", (1, 1, 1)): (28.4426, 3639.206, 8, 7.5772),
    ("Si", (2, 2, 0)): (47.3032, 4833.231, 12, 2.4756),
    ("Si", (2, 2, 2)): (58.8569, 0.0, 8, 1.5070),
    ("NaCl", (1, 1, 1)): (27.3662, 351.257, 8, 8.2249),
    ("NaCl", (2, 0, 0)): (31.7032, 7015.908, 6, 6.0046),
    ("rutile", (1, 1, 0)): (27.4361, 1448.695, 4, 8.1805),
    ("rutile", (1, 0, 1)): (36.0798, 602.241, 8, 4.5324),
    ("corundum", (0, 1, 2)): (25.5771, 2235.859, 6, 9.4890),
    ("corundum", (1, 0, 4)): (35.1523, 6974.476, 6, 4.7984),
    ("corundum", (1, 1, 3)): (43.3552, 5560.996, 12, 3.0141),
    ("PbSO4", (1, 1, 1)): (23.3251, 11968.255, 8, 11.5144),
    ("PbSO4", (2, 1, 0)): (26.7100, 52638.727, 4, 8.6589),
    ("quartz", (1, 0, 0)): (20.8594, 266.564, 6, 14.5301),
    ("quartz", (1, 0, 1)): (26.6404, 674.794, 6, 8.7069),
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
    for i, (element, x, y, z, biso) in enumerate(atoms):
        scatterers.append(xray.scatterer(
            label="%s%d" % (element, i), site=(x, y, z), b=biso, scattering_type=element,
            fp=henke.table(element).at_ev(ENERGY).fp(), fdp=0.0))
    result = xray.structure(settings, scatterers)
    result.scattering_type_registry(table="wk1995")
    return result


def reflections(xs, max_theta):
    """Unique reflections (Friedel mates merged, absences removed) with theta
    below max_theta: indices, theta, |F|^2 and multiplicity, by ascending d*."""
    d_min = WAVELENGTH / (2 * math.sin(max_theta))
    miller_set = miller.build_set(xs.crystal_symmetry(), anomalous_flag=False, d_min=d_min)
    miller_set = miller_set.remove_systematic_absences()
    f_calc = miller_set.structure_factors_from_scatterers(xs, algorithm="direct").f_calc()
    d = np.array(miller_set.d_spacings().data())
    theta = np.arcsin(WAVELENGTH / (2 * d))
    f_sq = np.abs(np.array(f_calc.data())) ** 2
    multiplicity = np.array(miller_set.multiplicities().data(), dtype=float)
    order = np.argsort(-d, kind="stable")
    keep = order[theta[order] < max_theta]
    indices = [miller_set.indices()[i] for i in keep]
    return indices, theta[keep], f_sq[keep], multiplicity[keep], d[keep]


def lorentz_polarization(theta):
    return (1 + np.cos(2 * theta) ** 2) / (2 * np.sin(theta) * np.sin(2 * theta))


def check_anchors():
    for (name, hkl), (two_theta, f_sq, m, lp) in ANCHORS.items():
        xs = structure(name)
        indices, theta, f_sqs, ms, _ = reflections(xs, math.radians(35))
        ms_set = miller.set(xs.crystal_symmetry(), flex.miller_index(indices), anomalous_flag=False)
        asu = ms_set.map_to_asu().indices()
        target = miller.set(xs.crystal_symmetry(), flex.miller_index([hkl]),
                            anomalous_flag=False).map_to_asu().indices()[0]
        found = [i for i in range(len(indices)) if asu[i] == target]
        if len(found) != 1:
            check(False, "%s %s: found %d times" % (name, hkl, len(found)))
            continue
        i = found[0]
        check(abs(math.degrees(2 * theta[i]) - two_theta) < 1e-4,
              "%s %s 2theta %.5f" % (name, hkl, math.degrees(2 * theta[i])))
        check(abs(f_sqs[i] - f_sq) <= max(1e-6 * f_sq, 2e-3), "%s %s |F|^2 %.4f" % (name, hkl, f_sqs[i]))
        check(ms[i] == m, "%s %s multiplicity %d" % (name, hkl, ms[i]))
        check(abs(lorentz_polarization(theta[i]) - lp) < 1e-4,
              "%s %s LP %.5f" % (name, hkl, lorentz_polarization(theta[i])))


def pbso4_pattern():
    max_theta = 0.5 * float(np.float32(TWO_THETA_MIN + POINT_COUNT * STEP))
    _, theta, f_sq, multiplicity, d = reflections(structure("PbSO4"), max_theta)
    check(np.all(np.abs(theta - max_theta) > 1e-5), "a reflection lies on the cut")
    for i in range(len(theta)):
        for j in range(i + 1, len(theta)):
            gap = abs(theta[i] - theta[j])
            if abs(d[i] - d[j]) > 1e-9 and (gap < MARGIN or abs(gap - GROUPING) < MARGIN):
                check(False, "reflections %d and %d: order or grouping is ambiguous" % (i, j))
    intensity = f_sq * multiplicity * lorentz_polarization(theta)

    fwhm = math.sqrt(PROFILE_W)  # the same at every angle with U = V = 0
    w = int(CUTOFF * fwhm / STEP)
    base = (np.arange(2 * w + 1) - w) * STEP
    gauss_height = 2 / fwhm * math.sqrt(math.log(2) / math.pi)

    calc = np.zeros(POINT_COUNT)
    i = 0
    while i < len(theta):
        total, k = intensity[i], 1
        while i + k < len(theta) and theta[i + k] <= theta[i] + GROUPING:
            total += intensity[i + k]
            k += 1
        two_theta = 2 * theta[i]
        center = int((two_theta - TWO_THETA_MIN) / STEP)
        x = base - (two_theta - (TWO_THETA_MIN + center * STEP))
        gauss = gauss_height * np.exp(-4 * math.log(2) * x ** 2 / fwhm ** 2)
        lorentz = 2 / (math.pi * fwhm) / (1 + 4 * x ** 2 / fwhm ** 2)
        row = (1 - ETA) * gauss + ETA * lorentz
        for column in range(2 * w + 1):
            point = center - w + column
            if 0 <= point < POINT_COUNT:
                calc[point] += row[column] * total
        i += k
    return calc


def main():
    check_anchors()
    calc = pbso4_pattern()
    if failures:
        print("\n".join(failures))
        sys.exit(1)
    os.makedirs(os.path.dirname(OUT_FILE), exist_ok=True)
    with open(OUT_FILE, "w") as out:
        for i, value in enumerate(calc):
            out.write("%.4f %.8g\n" % (math.degrees(TWO_THETA_MIN + i * STEP), value))
    print("wrote %s (%d points, maximum %.6g)" % (OUT_FILE, POINT_COUNT, calc.max()))


if __name__ == "__main__":
    main()
