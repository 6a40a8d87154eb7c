/*
 * Thin wrappers that send text, a number or one character to std::cout, or unsync it from stdio.
 */
#include "cout_writes.h"

#include <iostream>

void Cout(const char* text) { std::cout << text; }
// std::endl writes the newline and then flushes std::cout.
void CoutLineWithEndl(const char* text) { std::cout << text << std::endl; }
void CoutNumber(int number) { std::cout << number; }
void CoutCharacter(char c) { std::cout.put(c); }
void UnsyncCoutFromStdio() { std::ios::sync_with_stdio(false); }
