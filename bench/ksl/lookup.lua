-- A linear scan of 10000 names held in an array: 500 lookups, 20 times over.
local names = {}
for i = 1, 10000 do names[i] = "name" .. i end
local n = 0
for r = 1, 20 do
    for k = 1, 500 do
        local name = "name" .. k * 20
        for i = 1, 10000 do
            if names[i] == name then
                n = n + i
                break
            end
        end
    end
end
print(n)
