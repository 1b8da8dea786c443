; C64 border flash
        * = $0801
loop    inc $d020
        jmp loop
