// The console program's writes through std::cout (cout_writes.cpp).
#pragma once

void Cout(const char* text);
void CoutLineWithEndl(const char* text);
void CoutNumber(int number);
void CoutCharacter(char c);
// std::cout from now on writes through a buffer of the C++ library's own, not through stdout.
void UnsyncCoutFromStdio();
