# Boing: a springy cartoon twang for an apple landing on a horse. A buzzy tone jumps in
# from above, then wobbles ever more slowly around a pitch that sags as the spring
# settles, with a soft thump underneath.
length 0.75
peak -4
fade_in 0.003
fade_out 0.08

tone at=0 dur=0.74 freq=196 glide=1.6 glide_time=0.025 slide=-3 wobble_hz=11 wobble_depth=3 wobble_decay=0.3 attack=0.004 decay=0.28 release=0.08 gain=1 partials=1:1:1,2:0.45:0.7,3:0.2:0.5,4:0.08:0.35
noise at=0 dur=0.06 lowpass=600 highpass=60 attack=0.002 decay=0.02 gain=0.25 seed=7
