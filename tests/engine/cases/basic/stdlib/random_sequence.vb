' Until Randomize the generator starts from seed 0 (Delphi's linear congruential generator):
' seed = 0 * 134775813 + 1 = 1, value = 1 / 2^32.
Print(Random)
' expect: 2.3283064365387E-10
