-- The table of the packaged quiz.db. The game never creates it: it empties and refills it at every quiz.
CREATE TABLE quiz (
    Index_Number TEXT,
    Question_Text TEXT,
    Option_A TEXT,
    Option_B TEXT,
    Option_C TEXT,
    Option_D TEXT
);
