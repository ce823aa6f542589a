// x
[config]
Signals=1/2; 3
[ForeignParams]
A=1,2 //
B
=5
