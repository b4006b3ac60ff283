#!/usr/bin/python3
"""Writes the space-group reference tables used by tests/model.

Run offline with Debian's python3 and python3-cctbx:
    /usr/bin/python3 tools/gen_spacegroup_fixtures.py
It writes tests/data/model/spacegroup_settings.txt (the 530 tabulated
settings with their full operation sets) and tests/data/model/spacegroup_names.txt
(symbol forms and the setting cctbx's table 'A' look-up gives for each).
"""
import os
from cctbx import sgtbx

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "model")


def twelfths(t):
    return [n * 12 // t.den() for n in t.num()]


def full_operation_set(group):
    rows = []
    for op in group.all_ops():
        op = op.mod_positive()
        assert op.r().den() == 1
        rows.append(tuple(list(op.r().num()) + twelfths(op.t())))
    return sorted(rows)


def twofold_axis(group):
    """Direction (0 = a, 1 = b, 2 = c) of the twofold axis or mirror normal."""
    for smx in group.smx():
        info = sgtbx.rot_mx_info(smx.r())
        if abs(info.type()) == 2:
            ev = list(info.ev())
            assert sorted(abs(e) for e in ev) == [0, 0, 1]
            return [abs(e) for e in ev].index(1)
    raise AssertionError("no twofold axis")


def write_settings(symbols):
    path = os.path.join(OUT_DIR, "spacegroup_settings.txt")
    with open(path, "w") as out:
        out.write("# The 530 tabulated space-group settings, in table order.\n")
        out.write("# S index number n_ltr f_inv n_smx origin_centric unique_axis schoenflies<TAB>hall\n")
        out.write("# unique_axis: direction of the twofold axis for numbers 3-15, otherwise 0.\n")
        out.write("# O lines: the full operation set, 9 rotation and 3 translation integers\n")
        out.write("# (twelfths, reduced to 0..11), sorted.\n")
        for index, s in enumerate(symbols):
            group = sgtbx.space_group(s.hall())
            axis = twofold_axis(group) if 3 <= s.number() <= 15 else 0
            out.write("S %d %d %d %d %d %d %d %s\t%s\n" % (
                index, s.number(), group.n_ltr(), group.f_inv(), group.n_smx(),
                int(group.is_origin_centric()), axis, s.schoenflies(), s.hall().strip()))
            for row in full_operation_set(group):
                out.write("O " + " ".join(str(v) for v in row) + "\n")


def name_forms(symbols):
    forms = []
    first_of_number = {}
    for s in symbols:
        hm, ext, number = s.hermann_mauguin(), s.extension(), s.number()
        ext = "" if ext == "\0" else ext
        first_of_number.setdefault(number, s)
        variants = [hm]
        if ext:
            variants.append(hm + ":" + ext)
        if 195 <= number <= 230 and "-3" in hm:
            variants += [v.replace("-3", "3") for v in list(variants)]
        if 3 <= number <= 15:
            parts = hm.split()
            axes = parts[1:]
            if axes.count("1") == 2:
                variants.append(parts[0] + " " + [a for a in axes if a != "1"][0])
        if ext == "H":
            variants.append("H" + hm[1:])
        for v in variants:
            forms += [v, v.replace(" ", ""), v.lower(), v.lower().replace(" ", "")]
        if ext:
            forms.append("%d:%s" % (number, ext))
    for number in range(1, 231):
        forms.append(str(number))
        forms.append(first_of_number[number].schoenflies())
    forms += ["0", "231", "1003", "", " ", "xyz", "H 3", "B 2", "P 21/b",
              "14:3", "C2h^7", "P 1 2 1:b", "R 3:Hx", "P 1:"]
    unique = []
    seen = set()
    for f in forms:
        if f not in seen:
            seen.add(f)
            unique.append(f)
    return unique


def write_names(symbols):
    index_of_hall = {}
    for index, s in enumerate(symbols):
        index_of_hall.setdefault(s.hall(), index)
    path = os.path.join(OUT_DIR, "spacegroup_names.txt")
    with open(path, "w") as out:
        out.write("# Symbol forms and the answer of cctbx's table 'A' look-up:\n")
        out.write("# index of the setting found (first setting with its Hall symbol), or -1\n")
        out.write("# when the form is refused. index<TAB>form\n")
        for form in name_forms(symbols):
            try:
                found = sgtbx.space_group_symbols(form, table_id="A")
                answer = index_of_hall[found.hall()]
            except RuntimeError:
                answer = -1
            out.write("%d\t%s\n" % (answer, form))


def main():
    symbols = list(sgtbx.space_group_symbol_iterator())
    assert len(symbols) == 530
    os.makedirs(OUT_DIR, exist_ok=True)
    write_settings(symbols)
    write_names(symbols)


if __name__ == "__main__":
    main()
