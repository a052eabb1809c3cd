# Boing: a springy cartoon twang for an apple landing on a horse. A buzzy tone springs up
# from below, then wobbles ever more slowly around a pitch that sags as the spring
# settles, with a soft thump underneath.
length 0.8
peak -4
fade_in 0.003
fade_out 0.1

tone at=0 dur=0.79 freq=247 glide=0.6 glide_time=0.035 slide=-4 wobble_hz=9 wobble_depth=4 wobble_decay=0.35 attack=0.004 decay=0.3 release=0.1 gain=1 partials=1:1:1,2:0.5:0.7,3:0.22:0.5,4:0.1:0.35,5:0.04:0.25
noise at=0 dur=0.05 lowpass=500 highpass=60 attack=0.002 decay=0.015 gain=0.2 seed=7
