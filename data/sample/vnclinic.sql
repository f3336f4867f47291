-- The sample's clinic database: the patients that the patients list (vnpatients) shows.
-- Made by qdbload into the build folder as the built-in engine's database "vnclinic"; made
-- again only when this text changes, so changes saved from the sample stay until then.
CREATE TABLE patient (num INT, family CHAR(24), given CHAR(16), born CHAR(10), phone CHAR(12), insured CHAR(3));
INSERT INTO patient VALUES (1001, 'Adams', 'Anna', '1930-01-01', '0631415926', 'no');
INSERT INTO patient VALUES (1002, 'Baker', 'Ben', '1937-06-12', '0631423845', 'yes');
INSERT INTO patient VALUES (1003, 'Brown', 'Clara', '1944-11-23', '0631431764', 'yes');
INSERT INTO patient VALUES (1004, 'Clark', 'David', '1951-04-06', '0631439683', 'no');
INSERT INTO patient VALUES (1005, 'Davies', 'Eva', '1958-09-17', '0631447602', 'yes');
INSERT INTO patient VALUES (1006, 'Evans', 'Frank', '1965-02-28', '0631455521', 'yes');
INSERT INTO patient VALUES (1007, 'Fischer', 'Grace', '1972-07-11', '0631463440', 'no');
INSERT INTO patient VALUES (1008, 'Garcia', 'Henry', '1979-12-22', '0631471359', 'yes');
INSERT INTO patient VALUES (1009, 'Hughes', 'Iris', '1986-05-05', '0631479278', 'yes');
INSERT INTO patient VALUES (1010, 'Ivanov', 'Jack', '1993-10-16', '0631487197', 'no');
INSERT INTO patient VALUES (1011, 'Jones', 'Kate', '2000-03-27', '0631495116', 'yes');
INSERT INTO patient VALUES (1012, 'Kelly', 'Liam', '2007-08-10', '0631503035', 'yes');
INSERT INTO patient VALUES (1013, 'Lewis', 'Maria', '1934-01-21', '0631510954', 'no');
INSERT INTO patient VALUES (1014, 'Martin', 'Noah', '1941-06-04', '0631518873', 'yes');
INSERT INTO patient VALUES (1015, 'Nolan', 'Olga', '1948-11-15', '0631526792', 'yes');
INSERT INTO patient VALUES (1016, 'O''Brien', 'Paul', '1955-04-26', '0631534711', 'no');
INSERT INTO patient VALUES (1017, 'Patel', 'Rosa', '1962-09-09', '0631542630', 'yes');
INSERT INTO patient VALUES (1018, 'Quinn', 'Sam', '1969-02-20', '0631550549', 'yes');
INSERT INTO patient VALUES (1019, 'Roberts', 'Tina', '1976-07-03', '0631558468', 'no');
INSERT INTO patient VALUES (1020, 'Smith', 'Uwe', '1983-12-14', '0631566387', 'yes');
INSERT INTO patient VALUES (1021, 'Smithers', 'Vera', '1990-05-25', '0631574306', 'yes');
INSERT INTO patient VALUES (1022, 'Taylor', 'Will', '1997-10-08', '0631582225', 'no');
INSERT INTO patient VALUES (1023, 'Umar', 'Yara', '2004-03-19', '0631590144', 'yes');
INSERT INTO patient VALUES (1024, 'Vance', 'Zoe', '1931-08-02', '0631598063', 'yes');
INSERT INTO patient VALUES (1025, 'Walker', 'Amir', '1938-01-13', '0631605982', 'no');
INSERT INTO patient VALUES (1026, 'Xu', 'Beth', '1945-06-24', '0631613901', 'yes');
INSERT INTO patient VALUES (1027, 'Young', 'Carl', '1952-11-07', '0631621820', 'yes');
INSERT INTO patient VALUES (1028, 'Zimmer', 'Dora', '1959-04-18', '0631629739', 'no');
INSERT INTO patient VALUES (1029, 'Morgan', 'Emil', '1966-09-01', '0631637658', 'yes');
INSERT INTO patient VALUES (1030, 'Hall', 'Fay', '1973-02-12', '0631645577', 'yes');
