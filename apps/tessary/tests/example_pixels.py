"""Pixels of the example painting: every recorded point of every stroke in the script lies under
paint (darker than the paper), and the given paper points stay white.

Usage: example_pixels.py SCRIPT PNG X,Y [X,Y ...]   (the X,Y are paper points)
"""
import sys

from PIL import Image

PAPER = (255, 255, 255)


def stroke_points(script):
    points = []
    with open(script, encoding="utf-8") as text:
        for line in text:
            words = line.split()
            if words and words[0] == "pnt":
                x = float(words[words.index("x") + 1])
                y = float(words[words.index("y") + 1])
                points.append((round(x), round(y)))
    return points


def main():
    script, png, paper_points = sys.argv[1], sys.argv[2], sys.argv[3:]
    image = Image.open(png).convert("RGB")
    faults = []
    points = stroke_points(script)
    if not points:
        faults.append("the script has no stroke points")
    for x, y in points:
        if sum(image.getpixel((x, y))) > 3 * 128:
            faults.append(f"no paint under the stroke point ({x}, {y}): {image.getpixel((x, y))}")
    for text in paper_points:
        x, y = (int(v) for v in text.split(","))
        if image.getpixel((x, y)) != PAPER:
            faults.append(f"paper point ({x}, {y}) changed: {image.getpixel((x, y))}")
    for fault in faults[:10]:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
