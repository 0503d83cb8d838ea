#!/usr/bin/env python3
"""Makes the large-file set: COUNT text files of MB megabytes each under ROOT, prose-like
lines of words drawn with Zipf's frequencies (the few common words most often), so that
deflate finds matches as it does in real text. The same arguments always make the same
files.

usage: gentext.py ROOT COUNT MB
"""
import os
import random
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    root, count, mb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(count * 131 + mb)
    letters = "etaoinshrdlcumwfgypbvkjxqz"
    words = ["".join(rng.choices(letters, weights=range(26, 0, -1), k=rng.randint(1, 11))) for _ in range(20000)]
    cum, total = [], 0.0
    for rank in range(len(words)):
        total += 1 / (rank + 1)
        cum.append(total)
    os.makedirs(root, exist_ok=True)
    for i in range(count):
        left = mb << 20
        with open(os.path.join(root, "large%d.txt" % i), "w") as f:
            while left > 0:
                lines = []
                for _ in range(1000):
                    line = " ".join(rng.choices(words, cum_weights=cum, k=rng.randint(4, 16)))
                    lines.append(line[0].upper() + line[1:] + rng.choice(".,;:!?") + "\n")
                block = "".join(lines)[:left]
                f.write(block)
                left -= len(block)


if __name__ == "__main__":
    main()
