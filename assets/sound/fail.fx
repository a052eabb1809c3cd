# Fail: a soft, low wooden "bonk-bonk" that falls a fourth (G3 then D3): "not quite".
length 0.6
peak -5
fade_in 0.004
fade_out 0.1

tone at=0    dur=0.3  freq=196.00 glide=1.3 glide_time=0.015 attack=0.004 decay=0.09 release=0.04 gain=1 partials=1:1:1,2:0.35:0.5,3:0.1:0.3
tone at=0.17 dur=0.42 freq=146.83 glide=1.3 glide_time=0.015 attack=0.004 decay=0.13 release=0.06 gain=1 partials=1:1:1,2:0.35:0.5,3:0.1:0.3
