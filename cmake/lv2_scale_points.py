#!/usr/bin/env python3
"""Rewrites the scale points of stepped parameters in a generated LV2 dsp.ttl.

The framework (7.0.5) writes a choice parameter's range in its own units (0 to 4 for five
choices) but its scale points as 0 to 1, so hosts that build a menu from them show or send
the wrong choice. Each scale point is moved onto the parameter's range.
"""
import re
import sys


def fix_block(block):
    if "lv2:scalePoint" not in block:
        return block
    low = re.search(r"lv2:minimum\s+(-?[0-9.eE+-]+)", block)
    high = re.search(r"lv2:maximum\s+(-?[0-9.eE+-]+)", block)
    if not low or not high:
        return block
    low, high = float(low.group(1)), float(high.group(1))
    values = [float(v) for v in re.findall(r"rdf:value\s+(-?[0-9.eE+-]+)", block)]
    if (low, high) == (0.0, 1.0) or not values or not all(0.0 <= v <= 1.0 for v in values):
        return block

    def moved(match):
        value = low + float(match.group(1)) * (high - low)
        text = str(int(round(value))) if abs(value - round(value)) < 1e-9 else repr(value)
        return "rdf:value " + text

    return re.sub(r"rdf:value\s+(-?[0-9.eE+-]+)", moved, block)


def main(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    fixed = "\n\n".join(fix_block(block) for block in text.split("\n\n"))
    if fixed != text:
        with open(path, "w", encoding="utf-8") as f:
            f.write(fixed)


if __name__ == "__main__":
    main(sys.argv[1])
