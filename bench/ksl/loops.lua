-- Loops with arithmetic: a sum of remainders over a counted loop.
local total = 0
for i = 1, 200000 do
    total = total + (i * i) % 7
end
print(total)
