# Success: three rising bell notes (G5, C6, E6) that ring together, bright but soft.
# Peaks at -6 dBFS, leaving headroom for several chimes playing at once.
length 0.8
peak -6
fade_in 0.002
fade_out 0.12

tone at=0     dur=0.79 freq=783.99  attack=0.002 decay=0.22 release=0.05 gain=0.8 partials=1:1:1,2:0.3:0.5,3:0.1:0.3,5.4:0.05:0.12
tone at=0.085 dur=0.70 freq=1046.50 attack=0.002 decay=0.24 release=0.05 gain=0.9 partials=1:1:1,2:0.3:0.5,3:0.1:0.3,5.4:0.05:0.12
tone at=0.17  dur=0.62 freq=1318.51 attack=0.002 decay=0.30 release=0.05 gain=1.0 partials=1:1:1,2:0.25:0.5,3:0.08:0.3,5.4:0.04:0.12
