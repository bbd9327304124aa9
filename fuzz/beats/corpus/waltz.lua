-- A hand-written grid in three with a pickup beat before the first bar.
meter = 3
bpm = 0
beats = {-0.4, 0.1, 0.62, 1.1e0, 1.64, 2.1, 2.6E+0}
bars = {0.1}
title = 7
