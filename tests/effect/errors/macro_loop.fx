#define A B B
#define B A A
A
