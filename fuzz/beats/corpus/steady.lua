-- Made by demo-beats from data/music.ogg. Times are seconds of the music.
-- The beats are a steady grid fitted to the music's onsets.
bpm = 119.968
meter = 4
beats = {0, 0.498, 0.999, 1.499, 1.999, 2.499, 2.999, 3.499, 3.999, 4.5, 5, 5.5, 6, 6.5, 7, 7.5}
bars = {0, 1.999, 3.999, 6}
onsets = {0, 0.124, 0.25, 0.374, 0.497, 0.624, 0.75, 0.873, 0.999, 1.249, 1.374, 1.499,
  1.749, 1.872, 2.004, 2.093, 2.25, 2.372, 2.498, 2.559, 2.627, 2.746, 2.875, 2.995,}
